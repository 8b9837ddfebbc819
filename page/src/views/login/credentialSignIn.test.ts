import { beforeEach, describe, expect, it, vi } from 'vitest'
import { invoke } from '@/platform/invoke'
import { apiRequestOf, reply } from '@/testing/fakeNative'
import { signInByEmail, signInByPhone } from './credentialSignIn'
import type { LoginForm } from './loginForm'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
vi.mock('element-plus', () => ({}))

const invokeMock = vi.mocked(invoke)
const COOKIE = 'rong_auth_cookie=sess; Path=/; Expires=Tue, 15 Dec 2026 05:00:00 GMT; HttpOnly'
const form: LoginForm = { region: '86', phone: '13800000000', password: 'pw', email: 'a@b.test' }
const signedIn = (cookies: string[] | null) =>
  reply({ code: 200, result: { id: 'u1', token: 'tok' }, message: null }, { cookies, headers: null })

beforeEach(() => {
  localStorage.clear()
  vi.clearAllMocks()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

describe('phone sign-in', () => {
  it('sends the form unchanged through login_api and stores the session', async () => {
    invokeMock.mockResolvedValue(signedIn([COOKIE]))
    const outcome = await signInByPhone(form)
    expect(invokeMock).toHaveBeenCalledWith('login_api', { request: form })
    expect(outcome).toEqual({ isSignedIn: true, toast: { type: 'success', message: '登录成功！', duration: 3000 } })
    expect(localStorage.getItem('Admin-Token')).toBe('tok')
    expect(localStorage.getItem('user-key')).toBe('u1')
    expect(localStorage.getItem('rong_auth_cookie')).toBe('tok')
    expect(localStorage.getItem('rong_auth_cookies')).toBe(JSON.stringify([COOKIE]))
    expect(localStorage.getItem('rong_processed_cookie')).toBe('rong_auth_cookie=sess;15 Dec 2026 05:00:00 GMT;')
  })

  it('keeps earlier cookie keys when the reply carries none', async () => {
    localStorage.setItem('rong_processed_cookie', 'earlier')
    invokeMock.mockResolvedValue(signedIn(null))
    const outcome = await signInByPhone(form)
    expect(outcome.toast.message).toBe('登录成功！用户ID: u1')
    expect(localStorage.getItem('rong_processed_cookie')).toBe('earlier')
    expect(localStorage.getItem('rong_auth_cookies')).toBeNull()
  })

  it('stores an empty processed cookie when no cookie has pair and date', async () => {
    invokeMock.mockResolvedValue(signedIn(['rong_auth_cookie=sess; Path=/']))
    await signInByPhone(form)
    expect(localStorage.getItem('rong_processed_cookie')).toBe('')
  })

  it.each([
    ['wrong password', reply({ code: 1001, result: null, message: '密码错误' }), '登录失败: 密码错误', 5000],
    ['code 200 without result', reply({ code: 200, result: null, message: null }), '登录失败: 未知错误', 5000],
    [
      'a failed command',
      reply(null, { success: false, error: '网络请求失败', details: 'Failed to connect to 127.0.0.1 port 8080 after 0 ms' }),
      '登录请求失败: 无法连接服务器，请检查网络后重试',
      8000,
    ],
  ])('reports %s and stores nothing', async (_case, answer, message, duration) => {
    invokeMock.mockResolvedValue(answer)
    expect(await signInByPhone(form)).toEqual({ isSignedIn: false, toast: { type: 'error', message, duration } })
    expect(localStorage.length).toBe(0)
  })

  it('accepts code 200 as text', async () => {
    invokeMock.mockResolvedValue(reply({ code: '200', result: { id: 'u1', token: 'tok' } }))
    expect((await signInByPhone(form)).isSignedIn).toBe(true)
  })

  it('reports a bridge rejection with a general sentence', async () => {
    invokeMock.mockRejectedValue('invalid args `request` for command `login_api`: missing field `phone`')
    expect((await signInByPhone(form)).toast).toEqual({ type: 'error', message: '出了点问题，请稍后重试', duration: 5000 })
  })
})

describe('e-mail sign-in', () => {
  it('posts the whole form to /user/email_login outside the request client', async () => {
    localStorage.setItem('rong_processed_cookie', 'must-not-be-sent')
    invokeMock.mockResolvedValue(signedIn([COOKIE]))
    const outcome = await signInByEmail(form)
    const sent = apiRequestOf(invokeMock.mock.lastCall?.[1])
    expect(invokeMock.mock.lastCall?.[0]).toBe('api_request')
    expect(sent).toEqual({
      url: 'http://127.0.0.1:8080/user/email_login',
      method: 'post',
      headers: {
        'Content-Type': 'application/json',
        'User-Agent': expect.stringContaining('Chrome/91.0.4472.124'),
        Accept: '*/*',
        Referer: 'http://127.0.0.1:8080',
      },
      data: form,
      params: {},
    })
    expect(outcome).toEqual({ isSignedIn: true, toast: { type: 'success', message: '邮箱登录成功！用户ID: u1', duration: 3000 } })
    expect(localStorage.getItem('rong_processed_cookie')).toBe('rong_auth_cookie=sess; 15 Dec 2026 05:00:00 GMT;')
  })

  it.each([
    ['unknown account', reply({ code: 1000, message: '用户名不存在' }), '邮箱登录失败: 用户名不存在'],
    ['refusal without message', reply({ code: 1001 }), '邮箱登录失败: 请检查邮箱和密码'],
    ['a failed command', reply(null, { success: false }), '邮箱登录请求失败: 出了点问题，请稍后重试'],
  ])('reports %s', async (_case, answer, message) => {
    invokeMock.mockResolvedValue(answer)
    expect((await signInByEmail(form)).toast).toEqual({ type: 'error', message, duration: 3000 })
    expect(localStorage.getItem('Admin-Token')).toBeNull()
  })

  it('reports a bridge rejection', async () => {
    invokeMock.mockRejectedValue('boom')
    expect((await signInByEmail(form)).toast.message).toBe('邮箱登录请求失败，请检查网络连接')
  })
})

describe('console lines of a sign-in', () => {
  it('never show the password or the token', async () => {
    invokeMock.mockResolvedValue(signedIn([COOKIE]))
    await signInByPhone({ ...form, password: 'pw-secret' })
    await signInByEmail({ ...form, password: 'pw-secret' })
    const written = JSON.stringify(vi.mocked(console.debug).mock.calls)
    expect(written).not.toMatch(/pw-secret|"tok"|=sess/)
    expect(written).toContain('13800000000')
  })
})
