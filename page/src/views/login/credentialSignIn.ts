// Sign-in by phone (native `login_api`) and by e-mail (`api_request` directly, outside the
// request client: no stored cookie is sent and no business-code reaction applies).
import { decodeApiResponse, type ApiRequest, type ApiResponse } from '@/platform/apiRecords'
import { invoke } from '@/platform/invoke'
import { decodeLoginResponse, signedInResult, type LoginResponse } from '@/platform/loginRecords'
import { businessServerUrl, refererOrigin } from '@/settings'
import { logDebug, logError } from '@/utils/log'
import { defaults } from '@/utils/request'
import { failure, rejectionMessage, success, type LoginForm, type SignInOutcome } from './loginForm'
import { storeSession } from './storeSession'

function decodeReply(value: unknown): ApiResponse {
  const decoded = decodeApiResponse(value)
  if (!decoded.ok) throw new Error(decoded.error)
  return decoded.value
}

function envelopeOf(reply: ApiResponse): LoginResponse | null {
  return reply.success && reply.data !== null ? decodeLoginResponse(reply.data) : null
}

export async function signInByPhone(form: LoginForm): Promise<SignInOutcome> {
  logDebug('手机登录，参数:', form)
  let rawReply: unknown
  try {
    rawReply = await invoke('login_api', { request: form })
  } catch (rejection) {
    logError('login_api 调用失败:', rejection)
    return failure(`调用失败: ${rejectionMessage(rejection) ?? '未知错误'}`, 5000)
  }
  try {
    const reply = decodeReply(rawReply)
    logDebug('手机登录回复:', reply)
    const envelope = envelopeOf(reply)
    if (envelope === null) {
      return failure(`登录请求失败: ${reply.error ?? '未知错误'}\n详细信息: ${reply.details ?? ''}`, 8000)
    }
    const result = signedInResult(envelope)
    if (result === null) return failure(`登录失败: ${envelope.message ?? '未知错误'}`, 5000)
    storeSession(result, reply.cookies, ';')
    return reply.cookies !== null && reply.cookies.length > 0
      ? success('登录成功！')
      : success(`登录成功！用户ID: ${result.id}`)
  } catch (error) {
    logError('登录处理异常:', error)
    return failure(`登录处理异常: ${rejectionMessage(error) ?? '未知错误'}`, 5000)
  }
}

function emailLoginRequest(form: LoginForm): ApiRequest {
  return {
    url: `${businessServerUrl}/user/email_login`,
    method: 'post',
    headers: {
      'Content-Type': 'application/json',
      'User-Agent': defaults.headers['User-Agent'],
      Accept: '*/*',
      Referer: refererOrigin,
    },
    data: { ...form },
    params: {},
  }
}

export async function signInByEmail(form: LoginForm): Promise<SignInOutcome> {
  const apiRequest = emailLoginRequest(form)
  logDebug('邮箱登录，参数:', apiRequest)
  let reply: ApiResponse
  try {
    reply = decodeReply(await invoke('api_request', { request: apiRequest }))
  } catch (rejection) {
    logError('邮箱登录请求失败:', rejection)
    return failure('邮箱登录请求失败，请检查网络连接')
  }
  logDebug('邮箱登录回复:', reply)
  const envelope = envelopeOf(reply)
  if (envelope === null) return failure(`邮箱登录请求失败: ${reply.error ?? '网络连接异常'}`)
  const result = signedInResult(envelope)
  if (result === null) return failure(`邮箱登录失败: ${envelope.message ?? '请检查邮箱和密码'}`)
  storeSession(result, reply.cookies, '; ')
  return success(`邮箱登录成功！用户ID: ${result.id}`)
}
