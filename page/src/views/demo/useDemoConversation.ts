// What a composer demonstration needs around its fixed conversation: the stand-in upload
// user where the screen asks for one, and a signed-in IM session, so that a message sent
// here reaches the service even when the conversation screen was never opened.
import { onMounted } from 'vue'
import '@/custom_globals'
import * as RongIMLib from '@/im/lib'
import { getProcessedCookie, getToken } from '@/utils/auth'
import { logDebug, logError } from '@/utils/log'
import { DEMO_USER_ID, demoConversations, screensWithDemoUser, type DemoScreen } from './demoConversations'

/** Sets the stand-in user only when no sign-in published one. */
export function adoptDemoUser(): void {
  if (!window.curUser) window.curUser = DEMO_USER_ID
}

export function useDemoConversation(screen: DemoScreen) {
  const conversation = demoConversations[screen]
  // Before the first drawing, so that the screen can say under which user it uploads.
  if (screensWithDemoUser.has(screen)) adoptDemoUser()
  /** Uploads need the business session; without one they are refused and the screen says so. */
  const hasUploadSession = !!getProcessedCookie()
  const isStandInUser = window.curUser === DEMO_USER_ID

  onMounted(async () => {
    // Connecting with the token already connected answers at once.
    const reply = await RongIMLib.connect(getToken() ?? '')
    if (reply.code === 0) logDebug('演示页已连接 IM:', conversation.targetId)
    else logError('演示页连接 IM 失败:', reply.code, reply.msg)
  })

  return { conversation, hasUploadSession, isStandInUser }
}
