// Signing out: the business server ends the session, the IM connection closes, and nothing
// of the user stays on this machine (session keys, cookies, drafts, the kit's lists).
// The local part happens even when the server cannot be reached: the user asked to leave.
import { forgetAllDrafts } from '@/components/composer/useComposerDraft'
import { kitCore } from '@/im/kit'
import * as RongIMLib from '@/im/lib'
import { clearSession } from '@/utils/auth'
import { logDebug } from '@/utils/log'
import { quietCall } from '@/utils/quietCall'

/** An expired session answers 5001, which must not prompt a user who is signing out anyway. */
async function endServerSession(): Promise<void> {
  const reply = await quietCall('/user/logout', 'post')
  if (reply) logDebug('退出登录，服务器回复代码:', reply.code)
}

export async function signOut(): Promise<void> {
  await endServerSession()
  RongIMLib.disconnect()
  kitCore.forgetUser()
  forgetAllDrafts()
  clearSession()
  window.curUser = undefined
}
