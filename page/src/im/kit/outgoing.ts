// Own messages before the service has them: the draft that shows at once, and the
// targets a message may be forwarded to.
import { ConversationType, type BaseMessage, type Message, type Target } from '../lib'
import { toWireContent } from '../lib/messages'
import type { ForwardTarget } from './options'

export const MAX_FORWARD_TARGETS = 6

/** A target that can receive a message: a known conversation type and an id. */
export function isValidTarget(target: ForwardTarget): target is Target {
  const { conversationType, targetId } = target
  return (
    (conversationType === ConversationType.PRIVATE || conversationType === ConversationType.GROUP) &&
    typeof targetId === 'string' &&
    targetId !== ''
  )
}

/**
 * The message as it shows while it is on its way: no service ids yet, sorted after every
 * stored message, matched to the stored one later by `clientId`.
 */
export function draftMessage(target: Target, message: BaseMessage, clientId: string, senderUserId: string): Message {
  return {
    messageUId: '',
    messageId: Number.MAX_SAFE_INTEGER,
    clientId,
    conversationType: target.conversationType,
    targetId: target.targetId,
    senderUserId,
    messageType: message.messageType,
    content: toWireContent(message.content),
    sentTime: Date.now(),
    messageDirection: 1,
    isPersisted: message.isPersisted,
    isCounted: message.isCounted,
    isRecalled: false,
    isSystemMessage: false,
  }
}
