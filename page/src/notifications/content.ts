// What a notification says: who sent the message in which conversation, and the message as
// the conversation list previews it (or only that something arrived, without preview).
import { ConversationType, targetKey, type Message, type Target } from '@/im/lib'
import type { DesktopNotification } from '@/platform/invoke'

export interface NotificationTexts {
  /** Shown instead of the preview when previews are off. */
  hiddenPreview: string
  /** Put before the preview of a message that mentions the user. */
  mentioned: string
}

export interface ArrivedMessage {
  message: Message
  senderName: string
  /** The group's name; unused for a private conversation, whose name is the sender's. */
  conversationName: string
  /** The list's preview of the message, or null when previews are off. */
  preview: string | null
  mentionsUser: boolean
}

/** The tag of a conversation's notifications: a newer one replaces the older. */
export function notificationTag(target: Target): string {
  return targetKey(target)
}

/** The conversation a tag names, or null for a tag this page did not make. */
export function targetOfTag(tag: string): Target | null {
  const separator = tag.indexOf(':')
  if (separator <= 0) return null
  const conversationType = Number(tag.slice(0, separator))
  const targetId = tag.slice(separator + 1)
  if (!Number.isSafeInteger(conversationType) || targetId === '') return null
  return { conversationType, targetId }
}

export function notificationFor(arrived: ArrivedMessage, texts: NotificationTexts): DesktopNotification {
  const { message, senderName, conversationName, preview, mentionsUser } = arrived
  const isGroup = message.conversationType === ConversationType.GROUP
  const title = isGroup ? `${senderName} (${conversationName})` : senderName
  const text = preview ?? texts.hiddenPreview
  return { tag: notificationTag(message), title, body: mentionsUser ? `${texts.mentioned} ${text}` : text }
}
