import { beforeEach, describe, expect, it } from 'vitest'
import * as auth from './auth'

beforeEach(() => localStorage.clear())

describe('session storage', () => {
  it('yields nothing on a fresh installation', () => {
    expect(auth.getToken()).toBeUndefined()
    expect(auth.getUserId()).toBeUndefined()
    expect(auth.getAuth()).toBeUndefined()
    expect(auth.getProcessedCookie()).toBeUndefined()
  })

  it.each([
    [auth.setToken, 'Admin-Token', 'tok'],
    [auth.setUserId, 'user-key', 'u1'],
    [auth.setAuth, 'rong_auth_cookie', 'tok'],
    [auth.setProcessedCookie, 'rong_processed_cookie', ''],
  ])('writes %o under its key', (setter, key, value) => {
    setter(value)
    expect(localStorage.getItem(key)).toBe(value)
  })

  it('reads back what it wrote, the empty string included', () => {
    auth.setToken('tok')
    auth.setUserId('u1')
    auth.setProcessedCookie('')
    expect(auth.getToken()).toBe('tok')
    expect(auth.getUserId()).toBe('u1')
    expect(auth.getProcessedCookie()).toBe('')
  })

  it('stores the raw cookies as JSON text', () => {
    auth.setCookies(['a=1; Path=/', 'b="q"'])
    expect(JSON.parse(localStorage.getItem('rong_auth_cookies') ?? 'null')).toEqual(['a=1; Path=/', 'b="q"'])
  })
})
