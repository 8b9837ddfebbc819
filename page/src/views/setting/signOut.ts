// Signing out: the business server ends the session, the IM connection closes, and nothing
// of the user stays on this machine (session keys, cookies, drafts, the kit's lists).
// The local part happens even when the server cannot be reached: the user asked to leave.
import { forgetAllDrafts } from '@/components/composer/useComposerDraft'
import { kitCore } from '@/im/kit'
import * as RongIMLib from '@/im/lib'
import { decodeApiResponse } from '@/platform/apiRecords'
import { isRecord } from '@/platform/decode'
import { invoke } from '@/platform/invoke'
import { clearSession } from '@/utils/auth'
import { logDebug, logError } from '@/utils/log'
import { buildApiRequest } from '@/utils/request'

/**
 * Outside the request client: a session that has already expired answers 5001, which must
 * not open the re-login prompt while the user is signing out anyway.
 */
async function endServerSession(): Promise<void> {
  try {
    const reply = decodeApiResponse(await invoke('api_request', { request: buildApiRequest({ url: '/user/logout', method: 'post' }) }))
    const code = reply.ok && isRecord(reply.value.data) ? reply.value.data.code : undefined
    logDebug('退出登录，服务器回复代码:', code)
  } catch (error) {
    logError('退出登录请求失败:', error)
  }
}

export async function signOut(): Promise<void> {
  await endServerSession()
  RongIMLib.disconnect()
  kitCore.forgetUser()
  forgetAllDrafts()
  clearSession()
  window.curUser = undefined
}
