// Renderers of the custom message types: bubble and notice markup, and list previews.
// The kit inserts the markup as it stands, so every value taken from a message is
// escaped here.
import type { CustomMessage } from '@/im/kit'
import { isRecord } from '@/platform/decode'
import { translate } from '@/lang'

export const PERSON_TYPE = 'kit:person'
export const GROUP_NOTIFY_TYPE = 'kit:GrpNtf'
export const REFERENCE_RENDERER_TYPE = 'RC:ReferenceMessage'

const QUOTE_PREVIEW_LENGTH = 50

/** The record the renderer gets: a message, whose `referenceMessage` is the quoted one. */
interface RenderedMessage {
  content: Record<string, unknown>
  referenceMessage?: unknown
}

export function escapeHtml(value: unknown): string {
  return String(value ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;')
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

function friendRequestMarkup(name: unknown, description?: unknown): string {
  const heading = translate('conversation.friendRequest', { name: escapeHtml(textOf(name)) })
  const list = description === undefined ? '' : `<ul><li>${translate('conversation.requestDescription', { text: escapeHtml(textOf(description)) })}</li></ul>`
  return `<div class="text-message-body">${heading}${list}</div>`
}

function cut(text: string, empty: string): string {
  if (text === '') return empty
  return text.length > QUOTE_PREVIEW_LENGTH ? `${text.slice(0, QUOTE_PREVIEW_LENGTH)}...` : text
}

const FIXED_PREVIEWS: Record<string, string> = {
  'RC:ImgMsg': 'conversation.previewImage',
  'RC:FileMsg': 'conversation.previewFile',
  'RC:VoiceMsg': 'conversation.previewVoice',
  'RC:VideoMsg': 'conversation.previewVideo',
}

/** The quoted message's sender and one-line preview. */
export function quotePreview(referenceMessage: unknown): { sender: string; preview: string } {
  if (!isRecord(referenceMessage)) return { sender: translate('conversation.unknownUser'), preview: translate('conversation.previewDeleted') }
  const type = textOf(referenceMessage.messageType)
  const content = referenceMessage.content
  const text = isRecord(content) ? textOf(content.content) : textOf(content)
  const fixed = FIXED_PREVIEWS[type]
  const preview = fixed !== undefined ? translate(fixed) : cut(text, translate(type === 'RC:TxtMsg' ? 'conversation.previewText' : 'conversation.previewMessage'))
  return { sender: textOf(referenceMessage.senderUserName) || translate('conversation.unknownUser'), preview }
}

export function referenceMessageMarkup(message: RenderedMessage): string {
  const { sender, preview } = quotePreview(message.referenceMessage)
  const reply = textOf(message.content.content)
  return (
    '<div class="reference-message-display" style="width:100%;padding:8px 0">' +
    '<div class="reference-message-box" style="display:flex;gap:8px;padding:8px 12px;background:#f0f0f0;border-radius:4px;margin-bottom:8px">' +
    '<div class="reference-left-line" style="width:3px;min-height:40px;background:#1890ff;border-radius:2px;flex:none"></div>' +
    '<div class="reference-message-content">' +
    `<div class="reference-sender-info"><span class="reference-sender-name" style="font-size:12px;font-weight:500;color:#333">${escapeHtml(sender)}</span></div>` +
    `<div class="reference-message-text" style="font-size:12px;color:#666;line-height:1.4;max-height:60px;overflow:hidden;white-space:pre-wrap">${escapeHtml(preview)}</div>` +
    '</div></div>' +
    `<div class="reference-reply-content" style="font-size:14px;color:#333">${escapeHtml(reply)}</div>` +
    '</div>'
  )
}

export const customMessage: CustomMessage = {
  userMessage: {
    [PERSON_TYPE]: (message) => friendRequestMarkup(message.content.name, message.content.age),
    [REFERENCE_RENDERER_TYPE]: referenceMessageMarkup,
  },
  notifyMessage: {
    [GROUP_NOTIFY_TYPE]: (message) => friendRequestMarkup(message.content.name),
  },
  lastMessage: {
    [PERSON_TYPE]: () => translate('conversation.previewFriendRequest'),
    [GROUP_NOTIFY_TYPE]: () => translate('conversation.previewFriendRequestPlain'),
    [REFERENCE_RENDERER_TYPE]: () => translate('conversation.previewQuote'),
  },
}
