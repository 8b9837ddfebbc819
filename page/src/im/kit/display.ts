// Runs the page's filters and hooks for the kit, guarding it against their failures: a
// hook that throws or returns something unusable leaves the content as it was.
import { isRecord } from '../../platform/decode'
import type { Conversation, Message } from '../lib'
import type { CustomDisplayMessage, CustomIntercept, DisplayHook, DisplayOrigin, SendHook } from './options'

function runHook(hook: DisplayHook | SendHook | undefined, message: Message, origin: DisplayOrigin): Record<string, unknown> {
  if (!hook) return message.content
  // Hooks may edit the record they are given; they get a copy so the message stays intact.
  const copy = structuredClone(message.content)
  try {
    const result = hook(copy, message.conversationType, message.targetId, message.messageType, origin, message.isSystemMessage)
    return isRecord(result) ? result : message.content
  } catch (error) {
    console.error('[kit] display hook failed:', error)
    return message.content
  }
}

export class DisplayPipeline {
  constructor(
    private readonly intercept: CustomIntercept = {},
    private readonly hooks: CustomDisplayMessage = {},
  ) {}

  isConversationHidden(conversation: Conversation): boolean {
    try {
      return this.intercept.interceptConversation?.(conversation) === true
    } catch (error) {
      console.error('[kit] conversation filter failed:', error)
      return false
    }
  }

  /** The content to draw for a message, or null when the filter leaves it out. */
  prepareMessage(message: Message, origin: DisplayOrigin): Record<string, unknown> | null {
    try {
      if (this.intercept.interceptMessage?.(message) === true) return null
    } catch (error) {
      console.error('[kit] message filter failed:', error)
    }
    if (message.isRecalled) return message.content
    return runHook(this.hooks.willDisplayMessages, message, origin)
  }

  /** The content to preview as a conversation's latest message. */
  prepareLatest(message: Message): Record<string, unknown> {
    if (message.isRecalled) return message.content
    return runHook(this.hooks.willDisplayConversationMessage, message, 'history')
  }

  /** The content to send, after the page's send hook. */
  prepareSend(message: Message): Record<string, unknown> {
    return runHook(this.hooks.willSendMessage, message, 'own')
  }
}
