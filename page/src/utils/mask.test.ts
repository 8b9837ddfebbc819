import { describe, expect, it } from 'vitest'
import { maskCookieText, maskValue } from './mask'

describe('maskCookieText', () => {
  it.each([
    ['rong_auth_cookie=abc; Path=/; Expires=Tue, 15 Dec 2026 GMT; HttpOnly', 'rong_auth_cookie=***; Path=/; Expires=Tue, 15 Dec 2026 GMT; HttpOnly'],
    ['rong_auth_cookie=abc;15 Dec 2026 GMT;', 'rong_auth_cookie=***;15 Dec 2026 GMT;'],
    ['a=1; b=2', 'a=***; b=***'],
    ['flag', 'flag'],
  ])('%s', (text, masked) => {
    expect(maskCookieText(text)).toBe(masked)
  })
})

describe('maskValue', () => {
  it('masks passwords, tokens and cookie values at any depth and leaves the rest', () => {
    const value = {
      url: 'http://x',
      headers: { Cookie: 'rong_auth_cookie=c1;d;', 'SET-COOKIE': 's=2' },
      data: { password: 'p', nested: [{ token: 't', id: 'keep' }] },
      cookies: ['rong_auth_cookie=c2; Path=/'],
      rong_auth_cookie: 'h',
    }
    expect(maskValue(value)).toEqual({
      url: 'http://x',
      headers: { Cookie: 'rong_auth_cookie=***;d;', 'SET-COOKIE': 's=***' },
      data: { password: '***', nested: [{ token: '***', id: 'keep' }] },
      cookies: ['rong_auth_cookie=***; Path=/'],
      rong_auth_cookie: '***',
    })
    expect(value.data.password).toBe('p')
  })

  it('masks temporary tokens, as members and as query parameters', () => {
    const reply = {
      url: 'http://x/user/qrcode/check?tempToken=t-secret',
      result: { tempToken: 't-secret', qrCodeUrl: 'http://x/user/qrcode/image?a=1&tempToken=t-secret#top', 'Admin-Token': 'a' },
      note: 'a token=word in prose stays',
    }
    expect(maskValue(reply)).toEqual({
      url: 'http://x/user/qrcode/check?tempToken=***',
      result: { tempToken: '***', qrCodeUrl: 'http://x/user/qrcode/image?a=1&tempToken=***#top', 'Admin-Token': '***' },
      note: 'a token=word in prose stays',
    })
  })

  it('survives very deep values', () => {
    const deep: Record<string, unknown> = {}
    let cursor = deep
    for (let i = 0; i < 100; i += 1) cursor = (cursor.next = {}) as Record<string, unknown>
    expect(() => maskValue(deep)).not.toThrow()
  })
})
