import { describe, expect, it } from 'vitest'
import { buildProcessedCookie } from './processedCookie'

const USUAL = 'rong_auth_cookie=abc123; Path=/; Expires=Tue, 15 Dec 2026 05:00:00 GMT; HttpOnly'

describe('buildProcessedCookie', () => {
  it.each([
    ['phone', ';', [USUAL], 'rong_auth_cookie=abc123;15 Dec 2026 05:00:00 GMT;'],
    ['e-mail', '; ', [USUAL], 'rong_auth_cookie=abc123; 15 Dec 2026 05:00:00 GMT;'],
  ] as const)('joins pair and date for the %s way', (_way, separator, cookies, expected) => {
    expect(buildProcessedCookie(cookies, separator)).toBe(expected)
  })

  it.each([
    ['no date', ['rong_auth_cookie=abc; Path=/']],
    ['no pair', ['other=1; Expires=Tue, 15 Dec 2026 05:00:00 GMT']],
    ['no cookies', []],
    ['pair and date in different strings', ['rong_auth_cookie=abc; Path=/', 'x=1; Expires=Tue, 15 Dec 2026 05:00:00 GMT']],
  ])('is empty with %s', (_case, cookies) => {
    expect(buildProcessedCookie(cookies, ';')).toBe('')
  })

  it('takes a date without a comma whole, and the first complete string', () => {
    const cookies = [
      'unrelated=1; Expires=Tue, 01 Jan 2030 00:00:00 GMT',
      'rong_auth_cookie=first; Expires=16-Dec-2026 GMT',
      'rong_auth_cookie=second; Expires=Wed, 17 Dec 2026 00:00:00 GMT',
    ]
    expect(buildProcessedCookie(cookies, ';')).toBe('rong_auth_cookie=first;Expires=16-Dec-2026 GMT;')
  })

  it('lets a later matching piece replace an earlier one', () => {
    const cookie = 'rong_auth_cookie=a; Expires=Mon, 14 Dec 2026 GMT; rong_auth_cookie=b; Expires=Tue, 15 Dec 2026 GMT'
    expect(buildProcessedCookie([cookie], ';')).toBe('rong_auth_cookie=b;15 Dec 2026 GMT;')
  })
})
