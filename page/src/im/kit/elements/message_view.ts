// Draws one message of the message list: a bubble with the sender's avatar, or a centred
// notice. Only the page's own renderers (`userMessage`, `notifyMessage`) give markup;
// everything taken from a message is set as text.
import { ConversationType, MessageType, type Message } from '../../lib'
import { groupNoticeText } from '../group_notice'
import type { HistoryItem } from '../history_store'
import type { CustomMessage, MessageRenderer } from '../options'
import { GROUP_NOTICE_TYPE } from '../preview'
import type { SenderProfile } from '../profiles'
import { avatar, element, safeImageUrl, safeLinkUrl, thumbnailUrl } from './dom'
import { formatSize } from './format'
import { sendStateLine } from './send_state'
import { kitText } from '../texts'
import { splitLinks } from './links'

export interface MessageViewContext {
  userId: string | null
  sender(message: Message): SenderProfile | undefined
  customMessage: CustomMessage
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

function renderMarkup(renderer: MessageRenderer, message: Message, className: string): HTMLElement {
  const node = element('div', className)
  try {
    node.innerHTML = renderer(message)
  } catch (error) {
    console.error('[kit] message renderer failed:', error)
    node.textContent = kitText('message')
  }
  return node
}

function notice(content: string | HTMLElement): HTMLElement {
  const row = element('div', 'vk-notice')
  row.append(typeof content === 'string' ? element('span', '', content) : content)
  return row
}

/** Plain text, with the @-mentions set apart when the message carries mention information. */
function appendWithMentions(bubble: HTMLElement, value: string, hasMentions: boolean): void {
  if (!hasMentions) {
    bubble.append(value)
    return
  }
  let last = 0
  for (const match of value.matchAll(/@[^\s@]+/g)) {
    const index = match.index ?? 0
    if (index > last) bubble.append(value.slice(last, index))
    bubble.append(element('span', 'vk-at', match[0]))
    last = index + match[0].length
  }
  if (last < value.length) bubble.append(value.slice(last))
}

/** Web addresses as links (the window opens them in the system's browser), the rest as text. */
function appendLinkedText(node: HTMLElement, value: string, hasMentions: boolean): void {
  for (const part of splitLinks(value)) {
    if (part.href === undefined) {
      appendWithMentions(node, part.text, hasMentions)
      continue
    }
    const link = element('a', 'vk-link', part.text)
    link.href = part.href
    link.target = '_blank'
    link.rel = 'noopener noreferrer'
    node.append(link)
  }
}

function textBubble(value: string, hasMentions: boolean): HTMLElement {
  const bubble = element('div', 'vk-bubble vk-text')
  appendLinkedText(bubble, value, hasMentions)
  return bubble
}

function imageBubble(content: Record<string, unknown>): HTMLElement {
  const bubble = element('div', 'vk-bubble is-image')
  const source = thumbnailUrl(content.content) ?? safeImageUrl(content.imageUri)
  if (source === null) {
    bubble.textContent = kitText('image')
    return bubble
  }
  const image = element('img', 'vk-image')
  image.src = source
  image.alt = kitText('imageAlt')
  bubble.append(image)
  return bubble
}

function fileBubble(content: Record<string, unknown>): HTMLElement {
  const bubble = element('div', 'vk-bubble vk-file')
  bubble.append(element('span', 'vk-file-name', text(content.name) || kitText('unnamedFile')), element('span', 'vk-file-size', formatSize(content.size)))
  const href = safeLinkUrl(content.fileUrl)
  if (href !== null) {
    const link = element('a', 'vk-file-link', kitText('download'))
    link.href = href
    link.target = '_blank'
    link.rel = 'noopener noreferrer'
    link.setAttribute('download', text(content.name))
    bubble.append(link)
  }
  return bubble
}

function referenceBubble(content: Record<string, unknown>, context: MessageViewContext, message: Message): HTMLElement {
  const bubble = element('div', 'vk-bubble vk-reference')
  const quoted = typeof content.referMsg === 'object' && content.referMsg !== null ? (content.referMsg as Record<string, unknown>) : {}
  const quote = element('div', 'vk-quote')
  const quotedSenderId = text(content.referMsgUserId)
  const quotedSender = quotedSenderId ? context.sender({ ...message, senderUserId: quotedSenderId })?.name || quotedSenderId : kitText('unknownUser')
  quote.append(element('span', 'vk-quote-sender', `${quotedSender}: `), element('span', 'vk-quote-text', text(quoted.content) || kitText('message')))
  const reply = element('div', 'vk-reference-text')
  appendLinkedText(reply, text(content.content), false)
  bubble.append(quote, reply)
  return bubble
}

function bubbleFor(item: HistoryItem, context: MessageViewContext): HTMLElement {
  const { message, displayContent: content } = item
  const custom = context.customMessage.userMessage?.[message.messageType]
  if (custom) return renderMarkup(custom, { ...message, content }, 'vk-bubble vk-custom')
  switch (message.messageType) {
    case MessageType.TEXT:
      return textBubble(text(content.content), typeof content.mentionedInfo === 'object' && content.mentionedInfo !== null)
    case MessageType.IMAGE:
      return imageBubble(content)
    case MessageType.FILE:
      return fileBubble(content)
    case MessageType.REFERENCE:
      return referenceBubble(content, context, message)
    default:
      return element('div', 'vk-bubble', kitText('unsupported'))
  }
}

/** The row of one message, with its time line above it when `time` is given. */
export function renderMessage(item: HistoryItem, context: MessageViewContext, time: string | null = null): HTMLElement {
  const { message } = item
  const node = element('div', 'vk-item')
  if (time !== null) node.append(element('div', 'vk-time', time))
  node.append(messageRow(item, context))
  node.dataset.messageType = message.messageType
  node.dataset.state = item.state
  if (message.messageUId) node.dataset.messageUid = message.messageUId
  return node
}

function messageRow(item: HistoryItem, context: MessageViewContext): HTMLElement {
  const { message } = item
  const isOwn = message.messageDirection === 1 || (context.userId !== null && message.senderUserId === context.userId)
  const sender = context.sender(message)
  if (message.isRecalled) return notice(isOwn ? kitText('youRecalled') : kitText('recalledBy', { name: sender?.name || message.senderUserId }))
  const notifier = context.customMessage.notifyMessage?.[message.messageType]
  if (notifier) return notice(renderMarkup(notifier, { ...message, content: item.displayContent }, 'vk-notice-body'))
  if (message.messageType === GROUP_NOTICE_TYPE) return notice(groupNoticeText(item.displayContent))
  const row = element('div', 'vk-msg')
  row.classList.toggle('is-own', isOwn)
  const body = element('div', 'vk-msg-body')
  if (!isOwn && message.conversationType === ConversationType.GROUP) {
    body.append(element('div', 'vk-msg-sender', sender?.name || message.senderUserId))
  }
  body.append(bubbleFor(item, context))
  const stateLine = sendStateLine(item)
  if (stateLine) body.append(stateLine)
  row.append(avatar(sender?.portraitUri, 'vk-avatar vk-msg-avatar'), body)
  return row
}
