// Connects the signed-in user to the IM service. A token the service refuses (expired or
// revoked while the business session lasts) is renewed once through that session, so that a
// user who stays signed in does not land on an empty screen; when no new token can be had,
// the user has to sign in again.
import * as RongIMLib from '@/im/lib'
import { ErrorCode, type ImResult } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { getToken, getUserId, setToken } from '@/utils/auth'
import { logDebug } from '@/utils/log'
import { quietCall } from '@/utils/quietCall'

export type ImSignIn =
  | { kind: 'connected'; userId: string }
  /** Not connected for a reason a retry may mend (the IM client keeps trying on its own). */
  | { kind: 'notConnected' }
  /** Neither the token nor the business session signs the user in: back to the login screen. */
  | { kind: 'signInAgain' }

/** A new IM token for the stored session's user, or null when the business server gives none. */
async function renewToken(): Promise<string | null> {
  const reply = await quietCall('/user/im_token', 'post')
  const result = reply?.code === 200 && isRecord(reply.result) ? reply.result : null
  logDebug('申请新的 IM 令牌，服务器回复代码:', reply?.code)
  // A token for another user than the one stored would mix two users' data.
  if (result === null || result.id !== getUserId() || typeof result.token !== 'string' || result.token === '') return null
  return result.token
}

function outcome(reply: ImResult<{ userId: string }>): ImSignIn {
  return reply.code === ErrorCode.SUCCESS && reply.data ? { kind: 'connected', userId: reply.data.userId } : { kind: 'notConnected' }
}

/** Never rejects. */
export async function connectIm(): Promise<ImSignIn> {
  const first = await RongIMLib.connect(getToken() ?? '')
  if (first.code !== ErrorCode.TOKEN_REFUSED) return outcome(first)
  const token = await renewToken()
  if (token === null) return { kind: 'signInAgain' }
  setToken(token)
  const second = await RongIMLib.connect(token)
  return second.code === ErrorCode.TOKEN_REFUSED ? { kind: 'signInAgain' } : outcome(second)
}
