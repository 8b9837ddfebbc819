import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ElMessage, ElMessageBox, ElNotification, type MessageBoxData } from 'element-plus'
import { invoke } from '@/platform/invoke'
import { reloadAtRoot } from '@/platform/navigation'
import { apiRequestOf, envelope, reply } from '@/testing/fakeNative'
import service, { get, isRelogin, post, request, SESSION_EXPIRED, tansParams } from './request'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
vi.mock('@/platform/navigation', () => ({ reloadAtRoot: vi.fn() }))
vi.mock('element-plus', () => ({
  ElMessage: { error: vi.fn() },
  ElNotification: { error: vi.fn(), warning: vi.fn() },
  ElMessageBox: { confirm: vi.fn() },
}))

const invokeMock = vi.mocked(invoke)
const BASE = 'http://127.0.0.1:8080'

function lastApiRequest() {
  return apiRequestOf(invokeMock.mock.lastCall?.[1])
}

beforeEach(() => {
  localStorage.clear()
  vi.clearAllMocks()
  isRelogin.show = false
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

describe('tansParams', () => {
  it.each([
    [{ offset: 0, limit: 65000 }, 'offset=0&limit=65000&'],
    [{ a: null, b: '', c: undefined, d: false }, 'd=false&'],
    [{ a: { b: 1, c: null } }, 'a%5Bb%5D=1&'],
    [{ list: ['x', ''] }, 'list%5B0%5D=x&'],
    [{ 'na me': 'ä&=?' }, 'na%20me=%C3%A4%26%3D%3F&'],
    [{ safe: "-_.!~*'()" }, "safe=-_.!~*'()&"],
    [{}, ''],
  ])('%j gives %s', (params, text) => {
    expect(tansParams(params)).toBe(text)
  })
})

describe('the api_request argument', () => {
  beforeEach(() => invokeMock.mockResolvedValue(envelope(200, {})))

  it('turns GET parameters into the query and empties them', async () => {
    await get('/user/favgroups', { params: { offset: 0, limit: 65000 } })
    expect(lastApiRequest()).toMatchObject({
      url: `${BASE}/user/favgroups?offset=0&limit=65000`,
      method: 'get',
      params: {},
      data: {},
    })
  })

  it('treats a missing method as GET', async () => {
    await request({ url: '/x', params: { q: 'a b' } })
    expect(lastApiRequest()).toMatchObject({ url: `${BASE}/x?q=a%20b`, method: 'get', params: {} })
  })

  it('leaves the URL alone when every parameter is blank', async () => {
    await get('/x', { params: { a: null, b: '' } })
    expect(lastApiRequest().url).toBe(`${BASE}/x`)
  })

  it('keeps POST parameters for the native query and sends an empty object without data', async () => {
    await post('/user/login_qr', undefined, { params: { tempToken: 't1' } })
    expect(lastApiRequest()).toMatchObject({ url: `${BASE}/user/login_qr`, params: { tempToken: 't1' }, data: {} })
  })

  it('uses absolute URLs unchanged and a per-call base otherwise', async () => {
    await get('http://other.test/a')
    expect(lastApiRequest().url).toBe('http://other.test/a')
    await service({ url: '/b', baseURL: 'http://base.test' })
    expect(lastApiRequest().url).toBe('http://base.test/b')
  })

  it('merges caller headers over the defaults and sets no cookies field', async () => {
    await get('/x', { headers: { Accept: 'application/json', 'X-Extra': '1' } })
    const sent = lastApiRequest()
    expect(sent.headers).toMatchObject({ Accept: 'application/json', 'X-Extra': '1', 'Content-Type': 'application/json' })
    expect(sent.headers['User-Agent']).toContain('Chrome/91.0.4472.124')
    expect(sent).not.toHaveProperty('cookies')
  })

  it('sends the processed cookie only when one is stored and non-empty', async () => {
    await get('/x')
    expect(lastApiRequest().headers).not.toHaveProperty('Cookie')
    localStorage.setItem('rong_processed_cookie', '')
    await get('/x')
    expect(lastApiRequest().headers).not.toHaveProperty('Cookie')
    localStorage.setItem('rong_processed_cookie', 'rong_auth_cookie=abc;15 Dec 2026 05:00:00 GMT;')
    await get('/x')
    expect(lastApiRequest().headers.Cookie).toBe('rong_auth_cookie=abc;15 Dec 2026 05:00:00 GMT;')
  })
})

describe('replies', () => {
  it('keeps the cookies and the rong_auth_cookie header of a successful reply', async () => {
    invokeMock.mockResolvedValue(
      reply({ code: 200 }, { cookies: ['rong_auth_cookie=new; Path=/'], headers: { rong_auth_cookie: 'hdr' } }),
    )
    await get('/x')
    expect(localStorage.getItem('rong_auth_cookies')).toBe('["rong_auth_cookie=new; Path=/"]')
    expect(localStorage.getItem('rong_auth_cookie')).toBe('hdr')
  })

  it.each([
    ['the network failing', { success: false, error: '网络请求失败', details: 'Failed to connect to 127.0.0.1 port 8080 after 0 ms' }, '无法连接服务器，请检查网络后重试'],
    ['an unreadable reply', { success: false, error: '读取响应失败', details: '读取错误: bad JSON' }, '服务器的回复无法读取，请稍后重试'],
    ['no data', { data: null }, '出了点问题，请稍后重试'],
  ])('fails with a readable sentence on %s, the particulars only in the log', async (_case, extra, text) => {
    invokeMock.mockResolvedValue(reply({ code: 200 }, extra))
    const failure = await get('/x').catch((error: unknown) => error)
    expect(failure).toBeInstanceOf(Error)
    expect((failure as Error).message).toBe(text)
    if ('details' in extra) expect(console.error).toHaveBeenCalledWith(expect.stringContaining('请求失败'), extra.error, extra.details)
    expect(localStorage.getItem('rong_auth_cookies')).toBeNull()
  })

  it('passes a bridge rejection on unchanged', async () => {
    invokeMock.mockRejectedValue('Command api_request not found')
    await expect(get('/x')).rejects.toBe('Command api_request not found')
    expect(console.error).toHaveBeenCalledWith('请求错误:', 'Command api_request not found')
  })
})

describe('business codes', () => {
  type Outcome = { resolves: true } | { rejects: string | RegExp }
  const cases: [string, unknown, string | null, Outcome, string, string][] = [
    // [case, code, message, outcome, reaction, shown text]
    ['missing code', undefined, null, { resolves: true }, 'none', ''],
    ['code 0', 0, null, { resolves: true }, 'none', ''],
    ['code 200', 200, null, { resolves: true }, 'none', ''],
    ['500 with message', 500, 'boom', { rejects: /^boom$/ }, 'toast', 'boom'],
    ['500 without message', 500, null, { rejects: /^系统未知错误，请反馈给管理员$/ }, 'toast', '系统未知错误，请反馈给管理员'],
    ['20001', 20001, 'bad input', { rejects: /^bad input$/ }, 'toast', 'bad input'],
    ['403 with message', 403, 'not yours', { rejects: /^not yours$/ }, 'warning', 'not yours'],
    ['403 without message', 403, null, { rejects: /^当前操作没有权限$/ }, 'warning', '当前操作没有权限'],
    ['1000', 1000, 'x', { resolves: true }, 'error', '用户名不存在'],
    ['1001 as text', '1001', 'x', { resolves: true }, 'error', '密码错误'],
    ['401', 401, 'x', { rejects: 'error' }, 'error', '认证失败，无法访问系统资源'],
    ['404', 404, null, { rejects: 'error' }, 'error', '访问资源不存在'],
    ['group_member_required', 'group_member_required', null, { rejects: 'error' }, 'error', '只有群成员才能获取群成员信息'],
    ['unknown code with message', 777, 'odd', { rejects: 'error' }, 'error', 'odd'],
    ['500 as text', '500', 'text code', { rejects: 'error' }, 'error', 'text code'],
  ]

  it.each(cases)('%s', async (_case, code, message, outcome, reaction, text) => {
    invokeMock.mockResolvedValue(envelope(code, { ok: 1 }, message))
    const call = get('/x')
    if ('resolves' in outcome) {
      await expect(call).resolves.toMatchObject({ result: { ok: 1 } })
    } else if (typeof outcome.rejects === 'string') {
      await expect(call).rejects.toBe(outcome.rejects)
    } else {
      await expect(call).rejects.toThrow(outcome.rejects)
    }
    const shown = {
      toast: vi.mocked(ElMessage.error).mock.calls,
      warning: vi.mocked(ElNotification.warning).mock.calls,
      error: vi.mocked(ElNotification.error).mock.calls,
    }
    // Notifications load their component when first shown: they come a moment after the reply.
    if (reaction in shown) await vi.waitFor(() => expect(shown[reaction as keyof typeof shown]).toHaveLength(1))
    for (const [kind, calls] of Object.entries(shown)) expect(calls.length).toBe(kind === reaction ? 1 : 0)
    if (reaction === 'toast') expect(shown.toast[0][0]).toBe(text)
    if (reaction === 'warning') expect(shown.warning[0][0]).toMatchObject({ title: '权限不足', message: text, duration: 5000 })
    if (reaction === 'error') expect(shown.error[0][0]).toMatchObject({ title: text })
  })
})

describe('the re-login prompt', () => {
  it('opens once for concurrent 5001 replies, and every call rejects', async () => {
    let confirm: () => void = () => {}
    vi.mocked(ElMessageBox.confirm).mockReturnValue(
      new Promise<MessageBoxData>((resolve) => {
        confirm = () => resolve({ value: '', action: 'confirm' } as MessageBoxData)
      }),
    )
    invokeMock.mockResolvedValue(envelope(5001))
    const calls = [get('/a'), get('/b'), post('/c', {})]
    for (const call of calls) await expect(call).rejects.toBe(SESSION_EXPIRED)
    await vi.waitFor(() => expect(ElMessageBox.confirm).toHaveBeenCalledTimes(1))
    expect(ElMessageBox.confirm).toHaveBeenCalledWith(
      '登录状态已过期，您可以继续留在该页面，或者重新登录',
      '系统提示',
      expect.objectContaining({ confirmButtonText: '重新登录', cancelButtonText: '取消', type: 'warning' }),
    )
    expect(isRelogin.show).toBe(true)
    await expect(get('/d')).rejects.toBe(SESSION_EXPIRED)
    expect(ElMessageBox.confirm).toHaveBeenCalledTimes(1)

    confirm()
    await vi.waitFor(() => expect(reloadAtRoot).toHaveBeenCalledTimes(1))
    expect(isRelogin.show).toBe(false)
  })

  it('cancelling clears the flag, reloads nothing and keeps the session keys, but no later start skips the login', async () => {
    localStorage.setItem('Admin-Token', 'tok')
    localStorage.setItem('velmora-auto-sign-in', '1')
    vi.mocked(ElMessageBox.confirm).mockRejectedValue('cancel')
    invokeMock.mockResolvedValue(envelope(5001))
    await expect(get('/a')).rejects.toBe(SESSION_EXPIRED)
    await vi.waitFor(() => expect(isRelogin.show).toBe(false))
    expect(reloadAtRoot).not.toHaveBeenCalled()
    expect(localStorage.getItem('Admin-Token')).toBe('tok')
    expect(localStorage.getItem('velmora-auto-sign-in')).toBeNull()
  })
})

describe('console lines', () => {
  it('mask cookie values and tokens but are still written', async () => {
    localStorage.setItem('rong_auth_cookie', 'tok-stored')
    localStorage.setItem('rong_processed_cookie', 'rong_auth_cookie=cookie-secret;15 Dec 2026 05:00:00 GMT;')
    invokeMock.mockResolvedValue(
      reply(
        { code: 200, result: { token: 'tok-secret', id: 'u1' } },
        { cookies: ['rong_auth_cookie=cookie-new; Path=/'], headers: { rong_auth_cookie: 'hdr-secret' } },
      ),
    )
    await post('/user/login_qr', { password: 'pw-secret' })
    const written = JSON.stringify(vi.mocked(console.debug).mock.calls)
    for (const secret of ['tok-stored', 'cookie-secret', 'tok-secret', 'cookie-new', 'hdr-secret', 'pw-secret']) {
      expect(written).not.toContain(secret)
    }
    expect(written).toContain('rong_auth_cookie=***')
    expect(written).toContain('响应中的 Cookie:')
    expect(written).toContain('u1')
  })

  it('names the branch taken', async () => {
    vi.mocked(ElMessageBox.confirm).mockReturnValue(new Promise(() => {}) as ReturnType<typeof ElMessageBox.confirm>)
    invokeMock.mockResolvedValue(envelope(5001))
    await expect(get('/a')).rejects.toBe(SESSION_EXPIRED)
    expect(console.debug).toHaveBeenCalledWith('5001')
    expect(console.debug).toHaveBeenCalledWith('未找到处理后的 Cookie')
  })
})

describe('interceptors', () => {
  it('run added handlers after the built-in ones, in order', async () => {
    invokeMock.mockResolvedValue(envelope(200, 'r'))
    const seen: string[] = []
    const index = service.interceptors.request.use((config) => {
      seen.push(config.url)
      return config
    })
    expect(index).toBe(1)
    try {
      await get('/x', { params: { a: 1 } })
      expect(seen).toEqual(['/x?a=1'])
    } finally {
      service.interceptors.request.handlers.splice(index, 1)
    }
  })
})
