// The one-line text of a message in the conversation list.
import { MessageType, targetKey, type Conversation, type Message } from '../lib'
import type { DisplayPipeline } from './display'
import { groupNoticeText } from './group_notice'
import type { MessageRenderer } from './options'
import { kitLocale, kitText } from './texts'

export const GROUP_NOTICE_TYPE = 'ST:GrpNtf'

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

/** `content` is the message's content after the page's preview hook. */
export function previewText(message: Message, content: Record<string, unknown>, renderers: Record<string, MessageRenderer> = {}): string {
  if (message.isRecalled) return kitText(message.messageDirection === 1 ? 'youRecalled' : 'peerRecalled')
  const renderer = renderers[message.messageType]
  if (renderer) {
    try {
      return renderer({ ...message, content })
    } catch (error) {
      console.error('[kit] preview renderer failed:', error)
    }
  }
  switch (message.messageType) {
    case MessageType.TEXT:
    case MessageType.REFERENCE:
      return text(content.content)
    case MessageType.IMAGE:
      return kitText('image')
    case MessageType.FILE:
      return text(content.name) === '' ? kitText('file') : kitText('fileNamed', { name: text(content.name) })
    case GROUP_NOTICE_TYPE:
      return groupNoticeText(content)
    default:
      return kitText('message')
  }
}

/** Each conversation's preview, made again only when its latest message changes (the list redraws often). */
export class PreviewCache {
  private readonly previews = new Map<string, { messageKey: string; text: string }>()

  of(conversation: Conversation, pipeline: DisplayPipeline, renderers: Record<string, MessageRenderer> | undefined): string {
    const latest = conversation.latestMessage
    if (!latest) return ''
    const key = targetKey(conversation)
    // The language is part of the key: a preview made before the user switched is stale.
    const messageKey = `${kitLocale()}|${latest.messageUId}|${latest.clientId}|${latest.isRecalled}`
    const cached = this.previews.get(key)
    if (cached?.messageKey === messageKey) return cached.text
    const text = previewText(latest, pipeline.prepareLatest(latest), renderers)
    this.previews.set(key, { messageKey, text })
    return text
  }

  clear(): void {
    this.previews.clear()
  }
}
