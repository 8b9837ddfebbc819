// The page's one way to call the business server: an axios-shaped client whose transport
// is the native command `api_request`. It owns the visible reactions to business codes.
import { ElMessage } from 'element-plus'
import { invoke } from '@/platform/invoke'
import { decodeApiResponse, type ApiRequest, type HttpMethod } from '@/platform/apiRecords'
import { isRecord } from '@/platform/decode'
import { reloadAtRoot } from '@/platform/navigation'
import { businessServerUrl } from '@/settings'
import { AUTH_COOKIE_KEY, getAuth, getProcessedCookie, setAuth, setAutoSignIn, setCookies } from './auth'
import errorCode from './errorCode'
import { logDebug, logError } from './log'
import { maskCookieText } from './mask'
import { tansParams } from './tansParams'
import { translate } from '@/lang'
import { ReadableFailure, replyFailureText } from './failureText'
import { confirmInBox, notify } from './lazyFeedback'

export { tansParams }

export interface RequestConfig {
  url: string
  method?: HttpMethod
  params?: Record<string, unknown>
  data?: unknown
  headers?: Record<string, string>
  baseURL?: string
}

/** The business envelope every business reply carries. */
export interface BusinessEnvelope {
  code?: unknown
  result?: unknown
  message?: unknown
}

export interface ClientResponse {
  data: unknown
  status: 200
  statusText: 'OK'
  headers: Record<string, string>
  config: RequestConfig
}

type Handler<T> = (value: T) => T | Promise<T>
type RequestHandler = Handler<RequestConfig>
type ResponseHandler = (value: unknown) => unknown

class HandlerList<T> {
  readonly handlers: T[] = []

  /** Appends a handler; handlers run in the order of registration. Returns its index. */
  use(handler: T): number {
    this.handlers.push(handler)
    return this.handlers.length - 1
  }
}

export const defaults = {
  baseURL: businessServerUrl,
  headers: {
    'User-Agent':
      'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/91.0.4472.124 Safari/537.36',
    Accept: '*/*',
    'Content-Type': 'application/json',
  } as Record<string, string>,
}

export const interceptors = {
  request: new HandlerList<RequestHandler>(),
  response: new HandlerList<ResponseHandler>(),
}

/** True while the re-login prompt is open, so that concurrent 5001 replies open only one. */
export const isRelogin = { show: false }

export const SESSION_EXPIRED = '无效的会话，或者会话已过期，请重新登录。'

/** A refusal the caller may act on by its business code (the user may not take this action). */
export class BusinessCodeError extends Error {
  constructor(
    readonly code: number,
    message: string,
  ) {
    super(message)
    this.name = 'BusinessCodeError'
  }
}
export const OTHER_CODE_REJECTION = 'error'

/** A GET's parameters move into the URL's query (blank ones left out); other methods keep them for the native query. */
function withQueryInUrl(config: RequestConfig): RequestConfig {
  if ((config.method ?? 'get') !== 'get' || config.params === undefined) return config
  const query = tansParams(config.params).slice(0, -1)
  return { ...config, url: query === '' ? config.url : `${config.url}?${query}`, params: {} }
}

/** Query parameters as the native command takes them: text values only. */
function wireParams(params: Record<string, unknown> | undefined): Record<string, string> {
  const wire: Record<string, string> = {}
  for (const [name, value] of Object.entries(params ?? {})) {
    if (typeof value === 'string') wire[name] = value
    else if (typeof value === 'number' || typeof value === 'boolean') wire[name] = String(value)
  }
  return wire
}

function decodeEnvelope(value: unknown): BusinessEnvelope {
  return isRecord(value) ? value : { result: value }
}

async function runRequestHandlers(config: RequestConfig): Promise<RequestConfig> {
  let current = config
  for (const handler of interceptors.request.handlers) current = await handler(current)
  return current
}

async function runResponseHandlers(response: ClientResponse): Promise<unknown> {
  let current: unknown = response
  for (const handler of interceptors.response.handlers) current = await handler(current)
  return current
}

/** The session's cookies and auth header, from every reply that carries them. */
function keepReplyCredentials(cookies: string[] | null, headers: Record<string, string> | null): void {
  if (cookies !== null && cookies.length > 0) {
    logDebug('响应中的 Cookie:', cookies.map(maskCookieText))
    setCookies(cookies)
  }
  const authHeader = headers?.[AUTH_COOKIE_KEY]
  if (authHeader !== undefined) setAuth(authHeader)
}

/** The signed-in session as a `Cookie` header, for every call to our servers; empty before sign-in. */
export function sessionCookieHeader(): Record<string, string> {
  const processedCookie = getProcessedCookie()
  if (!processedCookie) {
    logDebug('未找到处理后的 Cookie')
    return {}
  }
  logDebug('发送处理后的 Cookie:', maskCookieText(processedCookie))
  return { Cookie: processedCookie }
}

/** The `api_request` record of a business call, with the session cookie; no handler runs. */
export function buildApiRequest(config: RequestConfig): ApiRequest {
  const base = config.baseURL ?? defaults.baseURL
  const method = config.method ?? 'get'
  const headers = { ...defaults.headers, ...config.headers, ...sessionCookieHeader() }
  return {
    url: config.url.startsWith('http') ? config.url : base + config.url,
    method,
    headers,
    params: wireParams(config.params),
    data: config.data ?? {},
  }
}

/** What a business call yields: the envelope, and the reply's raw cookies for callers that sign in. */
export interface EnvelopeWithCookies {
  envelope: BusinessEnvelope
  cookies: string[]
}

/** `request` that also hands back the reply's Set-Cookie strings (empty when none came). */
export async function requestWithCookies(config: RequestConfig): Promise<EnvelopeWithCookies> {
  try {
    const handled = await runRequestHandlers(config)
    const apiRequest = buildApiRequest(handled)
    logDebug('发送给原生命令的参数:', apiRequest)
    const reply = decodeApiResponse(await invoke('api_request', { request: apiRequest }))
    if (!reply.ok) throw new Error(reply.error)
    logDebug('原生命令的回复:', reply.value)
    const { success, data, cookies, headers, message, error, details } = reply.value
    if (!success || data === null) {
      // The caller may show the message: a readable sentence; the particulars are logged.
      throw new ReadableFailure(replyFailureText(`请求失败: ${message ?? ''}`, { error, details }))
    }
    keepReplyCredentials(cookies, headers)
    const response: ClientResponse = { data, status: 200, statusText: 'OK', headers: headers ?? {}, config: handled }
    const envelope = decodeEnvelope(await runResponseHandlers(response))
    return { envelope, cookies: cookies ?? [] }
  } catch (failure) {
    logError('请求错误:', failure)
    throw failure
  }
}

/** Calls the business server; resolves with the envelope or rejects as the code table says. */
export async function request(config: RequestConfig): Promise<BusinessEnvelope> {
  return (await requestWithCookies(config)).envelope
}

export function get(url: string, config: Omit<RequestConfig, 'url' | 'method'> = {}): Promise<BusinessEnvelope> {
  return request({ ...config, url, method: 'get' })
}

export function post(
  url: string,
  data?: unknown,
  config: Omit<RequestConfig, 'url' | 'method' | 'data'> = {},
): Promise<BusinessEnvelope> {
  return request({ ...config, url, method: 'post', data })
}

function openReloginPrompt(): void {
  if (isRelogin.show) return
  isRelogin.show = true
  confirmInBox(translate('errors.sessionExpired'), translate('errors.systemNotice'), {
    confirmButtonText: translate('errors.signInAgain'),
    cancelButtonText: translate('common.cancel'),
    type: 'warning',
  })
    .then(() => {
      isRelogin.show = false
      reloadAtRoot()
    })
    .catch(() => {
      isRelogin.show = false
    })
}

function envelopeMessage(envelope: BusinessEnvelope): string | undefined {
  return typeof envelope.message === 'string' && envelope.message !== '' ? envelope.message : undefined
}

/** Maps the business code of a reply to its visible reaction and to the call's outcome. */
function handleBusinessCode(envelope: BusinessEnvelope): Promise<BusinessEnvelope> {
  const code = envelope.code === undefined || envelope.code === null || envelope.code === 0 ? 200 : envelope.code
  const codeKey = typeof code === 'number' || typeof code === 'string' ? String(code) : ''
  const known = errorCode[codeKey]
  const text = known !== undefined ? translate(known) : (envelopeMessage(envelope) ?? translate(errorCode.default))
  switch (code) {
    case 200:
      return Promise.resolve(envelope)
    case 5001:
      logDebug('5001')
      // The stored session is dead: the next start must not skip the login screen with it.
      setAutoSignIn(false)
      openReloginPrompt()
      return Promise.reject(SESSION_EXPIRED)
    case 500:
    case 20001:
      logDebug(String(code))
      ElMessage.error(text)
      return Promise.reject(new ReadableFailure(text))
    case 403: {
      logDebug('403')
      const shown = envelopeMessage(envelope) ?? text
      notify('warning', { title: translate('errors.noPermission'), message: shown, duration: 5000 })
      return Promise.reject(new BusinessCodeError(403, shown))
    }
  }
  if (codeKey === '1000' || codeKey === '1001') {
    logDebug(codeKey)
    notify('error', { title: text })
    return Promise.resolve(envelope)
  }
  logDebug(typeof code === 'number' ? '！200' : '其他')
  notify('error', { title: text })
  return Promise.reject(OTHER_CODE_REJECTION)
}

interceptors.request.use((config) => {
  let handled = config
  if (getAuth() !== undefined) {
    logDebug('找到 rong_auth_cookie')
    handled = { ...handled, headers: { ...handled.headers } }
  } else {
    logDebug('未找到 rong_auth_cookie')
  }
  return withQueryInUrl(handled)
})

interceptors.response.use((value) => (isRecord(value) ? handleBusinessCode(decodeEnvelope(value.data)) : value))

/** Callable like the client itself: `service(config)` is `request(config)`. */
const service = Object.assign((config: RequestConfig) => request(config), {
  request,
  get,
  post,
  defaults,
  interceptors,
})

export default service
