// Sign-in by phone (native `login_api`) and by e-mail (`api_request` directly, outside the
// request client: no stored cookie is sent and no business-code reaction applies).
import { decodeApiResponse, type ApiRequest, type ApiResponse } from '@/platform/apiRecords'
import { invoke } from '@/platform/invoke'
import { decodeLoginResponse, signedInResult, type LoginResponse } from '@/platform/loginRecords'
import { businessServerUrl, refererOrigin } from '@/settings'
import { logDebug, logError } from '@/utils/log'
import { defaults } from '@/utils/request'
import { failure, success, type LoginForm, type SignInOutcome } from './loginForm'
import { storeSession } from './storeSession'
import { translate } from '@/lang'
import { rejectionFailureText, replyFailureText } from '@/utils/failureText'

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
    return failure(rejectionFailureText('login_api 调用失败:', rejection), 5000)
  }
  try {
    const reply = decodeReply(rawReply)
    logDebug('手机登录回复:', reply)
    const envelope = envelopeOf(reply)
    if (envelope === null) {
      return failure(translate('signIn.requestFailed', { reason: replyFailureText('手机登录请求失败:', reply) }), 8000)
    }
    const result = signedInResult(envelope)
    if (result === null) return failure(translate('signIn.failed', { reason: envelope.message ?? translate('errors.unknown') }), 5000)
    storeSession(result, reply.cookies, ';')
    return reply.cookies !== null && reply.cookies.length > 0
      ? success(translate('signIn.signedIn'))
      : success(translate('signIn.signedInAs', { id: result.id }))
  } catch (error) {
    return failure(rejectionFailureText('登录处理异常:', error), 5000)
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
    return failure(translate('signIn.emailNetwork'))
  }
  logDebug('邮箱登录回复:', reply)
  const envelope = envelopeOf(reply)
  if (envelope === null) return failure(translate('signIn.emailRequestFailed', { reason: replyFailureText('邮箱登录请求失败:', reply) }))
  const result = signedInResult(envelope)
  if (result === null) return failure(translate('signIn.emailFailed', { reason: envelope.message ?? translate('signIn.emailCheck') }))
  storeSession(result, reply.cookies, '; ')
  return success(translate('signIn.emailSignedIn', { id: result.id }))
}
