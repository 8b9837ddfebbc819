// The kit's filters: which conversations and messages are never shown. The marker rules
// also keep marker conversations away from the conversation profile provider.
import type { CustomIntercept } from '@/im/kit'
import { ConversationType, type Conversation, type Message } from '@/im/lib'

export interface MarkerMatch {
  /** The console warning's text. */
  warning: string
  /** What the warning shows after its text. */
  shown: unknown
}

/** The first marker rule a conversation breaks, or null when it is an ordinary one. */
export function markerRule(conversation: { targetId?: unknown }): MarkerMatch | null {
  const targetId = conversation.targetId
  if (typeof targetId !== 'string' || targetId === '') {
    return { warning: '过滤掉空targetId的会话:', shown: conversation }
  }
  if (targetId.includes('__groupappley__')) {
    return { warning: '过滤掉__groupappley__类型的会话:', shown: targetId }
  }
  if (targetId.startsWith('__') && targetId.endsWith('__')) {
    return { warning: '过滤掉特殊标识符会话:', shown: targetId }
  }
  return null
}

/** True leaves the conversation out of the list. */
export function interceptConversation(conversation: Conversation | null | undefined): boolean {
  if (!conversation) return true
  const marker = markerRule(conversation)
  if (marker) {
    console.warn(marker.warning, marker.shown)
    return true
  }
  return conversation.conversationType === ConversationType.SYSTEM
}

/** True leaves the message out of the message list. */
export function interceptMessage(message: Message | null | undefined): boolean {
  if (!message) return true
  return message.conversationType === ConversationType.SYSTEM
}

export const customIntercept: CustomIntercept = { interceptConversation, interceptMessage }
