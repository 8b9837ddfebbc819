import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { mount } from '@vue/test-utils'
import { invoke } from '@/platform/invoke'
import type { ApiRequest, ApiResponse } from '@/platform/apiRecords'
import { envelope, fakeApi, reply, type Route } from '@/testing/fakeNative'
import { MAX_ANSWERED_CHECKS, QR_CONFIRMED, QR_EXPIRED, QR_SCANNED, QR_WAITING, useQrLogin } from './useQrLogin'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
vi.mock('element-plus', () => ({
  ElMessage: { error: vi.fn() },
  ElNotification: { error: vi.fn(), warning: vi.fn() },
  ElMessageBox: { confirm: vi.fn(() => new Promise(() => {})) },
}))

const LOGIN_COOKIE = 'rong_auth_cookie=qr-session; Path=/; Expires=Tue, 15 Dec 2026 05:00:00 GMT'

function tokenOf(request: ApiRequest): string | null {
  return new URL(request.url).searchParams.get('tempToken') ?? request.params.tempToken ?? null
}

/** A phone that answers the checks from a script, one status (or a failure) per check. */
function setUp(checkAnswers: Route, overrides: Record<string, Route> = {}) {
  let generated = 0
  const calls: { path: string; token: string | null }[] = []
  const record =
    (path: string, route: Route): Route =>
    (request) => {
      calls.push({ path, token: tokenOf(request) })
      return route(request)
    }
  vi.mocked(invoke).mockImplementation(
    fakeApi({
      '/user/qrcode/generate': record('generate', () => {
        generated += 1
        return envelope(200, { tempToken: `temp-${generated}`, qrCodeUrl: `data:image/png;base64,QR${generated}` })
      }),
      '/user/qrcode/check': record('check', checkAnswers),
      '/user/login_qr': record('login_qr', () =>
        reply({ code: 200, result: { id: 'u-qr', token: 'tok-qr' } }, { cookies: [LOGIN_COOKIE] }),
      ),
      ...Object.fromEntries(Object.entries(overrides).map(([path, route]) => [path, record(path, route)])),
    }),
  )
  const onSignedIn = vi.fn()
  const onError = vi.fn()
  let qr!: ReturnType<typeof useQrLogin>
  const wrapper = mount(
    defineComponent({
      setup() {
        qr = useQrLogin({ onSignedIn, onError })
        return () => null
      },
    }),
  )
  const checks = () => calls.filter((call) => call.path === 'check')
  return { qr, wrapper, calls, checks, onSignedIn, onError }
}

function statusAnswers(...statuses: (number | 'fail')[]): Route {
  let index = 0
  return () => {
    const next = statuses[Math.min(index, statuses.length - 1)]
    index += 1
    return next === 'fail' ? reply(null, { success: false, error: '网络请求失败' }) : envelope(200, { status: next })
  }
}

const tick = () => vi.advanceTimersByTimeAsync(1000)

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  vi.clearAllMocks()
})

describe('QR sign-in', () => {
  it('shows the code, follows the phone and signs in with a session cookie', async () => {
    localStorage.setItem('rong_processed_cookie', 'rong_auth_cookie=old;1 Jan 2026 GMT;')
    const { qr, checks, calls, onSignedIn } = setUp(statusAnswers(0, 1, 2))
    await qr.load()
    expect(qr.qrUrl.value).toBe('data:image/png;base64,QR1')
    expect(qr.status.value).toBe(QR_WAITING)

    await tick()
    expect(checks()).toEqual([{ path: 'check', token: 'temp-1' }])
    await tick()
    expect(qr.status.value).toBe(QR_SCANNED)
    expect(qr.textKey.value).toBe('login.scanned')
    await tick()
    expect(qr.status.value).toBe(QR_CONFIRMED)
    await vi.waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(1))

    expect(calls.at(-1)).toEqual({ path: 'login_qr', token: 'temp-1' })
    expect(localStorage.getItem('Admin-Token')).toBe('tok-qr')
    expect(localStorage.getItem('user-key')).toBe('u-qr')
    expect(localStorage.getItem('rong_auth_cookies')).toBe(JSON.stringify([LOGIN_COOKIE]))
    expect(localStorage.getItem('rong_processed_cookie')).toBe('rong_auth_cookie=qr-session;15 Dec 2026 05:00:00 GMT;')

    await vi.advanceTimersByTimeAsync(5000)
    expect(checks()).toHaveLength(3)
  })

  it('expires after five failed checks even with answers in between', async () => {
    const { qr, checks } = setUp(statusAnswers('fail', 0, 'fail', 'fail', 1, 'fail', 'fail', 0))
    await qr.load()
    await vi.advanceTimersByTimeAsync(7000)
    expect(qr.status.value).toBe(QR_EXPIRED)
    expect(qr.textKey.value).toBe('login.qrExpired')
    await vi.advanceTimersByTimeAsync(5000)
    expect(checks()).toHaveLength(7)
  })

  it('expires once the code has been checked 300 times', async () => {
    const { qr, checks } = setUp(statusAnswers(0))
    await qr.load()
    await vi.advanceTimersByTimeAsync(MAX_ANSWERED_CHECKS * 1000)
    expect(qr.status.value).toBe(QR_WAITING)
    await tick()
    expect(qr.status.value).toBe(QR_EXPIRED)
    await vi.advanceTimersByTimeAsync(5000)
    expect(checks()).toHaveLength(MAX_ANSWERED_CHECKS + 1)
  })

  it('stops polling when the server reports the code expired', async () => {
    const { qr, checks } = setUp(statusAnswers(3))
    await qr.load()
    await vi.advanceTimersByTimeAsync(4000)
    expect(qr.status.value).toBe(QR_EXPIRED)
    expect(checks()).toHaveLength(1)
  })

  it('shows an unknown state and keeps polling', async () => {
    const { qr, checks } = setUp(statusAnswers(7))
    await qr.load()
    await vi.advanceTimersByTimeAsync(3000)
    expect(qr.status.value).toBe(7)
    expect(qr.textKey.value).toBe('login.waitingScan')
    expect(checks()).toHaveLength(3)
  })

  it('skips a firing while the previous check is pending', async () => {
    let answer: (value: ApiResponse) => void = () => {}
    const { qr, checks, onSignedIn, calls } = setUp(
      () =>
        new Promise<ApiResponse>((resolve) => {
          answer = resolve
        }),
    )
    await qr.load()
    await vi.advanceTimersByTimeAsync(5000)
    expect(checks()).toHaveLength(1)
    answer(envelope(200, { status: 2 }))
    await vi.advanceTimersByTimeAsync(5000)
    await vi.waitFor(() => expect(onSignedIn).toHaveBeenCalledTimes(1))
    expect(calls.filter((call) => call.path === 'login_qr')).toHaveLength(1)
  })

  it('ignores an answer that arrives after polling stopped', async () => {
    let answer: (value: ApiResponse) => void = () => {}
    const { qr, calls, onSignedIn } = setUp(
      () =>
        new Promise<ApiResponse>((resolve) => {
          answer = resolve
        }),
    )
    await qr.load()
    await tick()
    qr.stop()
    answer(envelope(200, { status: 2 }))
    await vi.advanceTimersByTimeAsync(3000)
    expect(qr.status.value).toBe(QR_WAITING)
    expect(calls.some((call) => call.path === 'login_qr')).toBe(false)
    expect(onSignedIn).not.toHaveBeenCalled()
  })

  it('replaces the code on a second load and polls the new token', async () => {
    const { qr, checks } = setUp(statusAnswers(0))
    await qr.load()
    await tick()
    await qr.load()
    expect(qr.qrUrl.value).toBe('data:image/png;base64,QR2')
    await vi.advanceTimersByTimeAsync(2000)
    expect(checks().map((call) => call.token)).toEqual(['temp-1', 'temp-2', 'temp-2'])
  })

  it('stops polling when the screen is left', async () => {
    const { qr, wrapper, checks } = setUp(statusAnswers(0))
    await qr.load()
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(3000)
    expect(checks()).toHaveLength(0)
  })

  it('expires the code and says why when generating fails', async () => {
    const { qr, onError, checks } = setUp(statusAnswers(0), { '/user/qrcode/generate': () => envelope(5001) })
    await qr.load()
    expect(qr.status.value).toBe(QR_EXPIRED)
    expect(onError).toHaveBeenCalledWith('获取二维码失败: 出了点问题，请稍后重试')
    await vi.advanceTimersByTimeAsync(3000)
    expect(checks()).toHaveLength(0)
  })

  it('keeps the confirmed state and polls nothing when the sign-in fails', async () => {
    const { qr, onError, onSignedIn, checks } = setUp(statusAnswers(2), {
      '/user/login_qr': () => envelope(500, null, 'qr gone'),
    })
    await qr.load()
    await tick()
    await vi.waitFor(() => expect(onError).toHaveBeenCalledWith('二维码登录失败: qr gone'))
    expect(qr.status.value).toBe(QR_CONFIRMED)
    expect(onSignedIn).not.toHaveBeenCalled()
    expect(localStorage.getItem('Admin-Token')).toBeNull()
    await vi.advanceTimersByTimeAsync(3000)
    expect(checks()).toHaveLength(1)
  })
})
