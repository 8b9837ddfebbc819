// One row of the conversation list, drawn from a snapshot of the conversation.
import { ConversationType, type Conversation } from '../../lib'
import { avatar, element } from './dom'
import { formatTime } from './format'
import { kitText } from '../texts'

export interface ConversationRowSnapshot {
  conversation: Conversation
  name: string
  portraitUri: string
  preview: string
  isOpen: boolean
}

const MAX_BADGE = 99

/** Everything a row shows, as one string: equal signatures draw equal rows. */
export function rowSignature(snapshot: ConversationRowSnapshot): string {
  const { conversation: c } = snapshot
  return JSON.stringify([
    snapshot.name,
    snapshot.portraitUri,
    snapshot.preview,
    snapshot.isOpen,
    c.isTop,
    c.isDoNotDisturb,
    c.unreadMessageCount,
    c.hasMentioned,
    c.latestMessage?.sentTime ?? c.operationTime,
  ])
}

/** What a screen reader says for the row: name, unread count, mention, muted, preview, time. */
function spokenRow(snapshot: ConversationRowSnapshot): string {
  const { conversation } = snapshot
  const parts = [snapshot.name]
  if (conversation.unreadMessageCount > 0) parts.push(kitText('unreadCount', { count: conversation.unreadMessageCount }))
  if (conversation.hasMentioned && conversation.conversationType === ConversationType.GROUP) parts.push(kitText('mentioned'))
  if (conversation.isDoNotDisturb) parts.push(kitText('muted'))
  parts.push(snapshot.preview, formatTime(conversation.latestMessage?.sentTime ?? conversation.operationTime))
  return parts.filter((part) => part !== '').join(', ')
}

export function renderConversationRow(snapshot: ConversationRowSnapshot): HTMLElement {
  const { conversation } = snapshot
  const row = element('div', 'vk-conv-row')
  row.dataset.conversationType = String(conversation.conversationType)
  row.dataset.targetId = conversation.targetId
  row.classList.toggle('is-top', conversation.isTop)
  row.classList.toggle('is-open', snapshot.isOpen)
  row.setAttribute('role', 'option')
  row.setAttribute('aria-selected', String(snapshot.isOpen))
  row.setAttribute('aria-label', spokenRow(snapshot))

  const main = element('div', 'vk-conv-main')
  const head = element('div', 'vk-conv-head')
  head.append(
    element('span', 'vk-conv-name', snapshot.name),
    element('span', 'vk-conv-time', formatTime(conversation.latestMessage?.sentTime ?? conversation.operationTime)),
  )
  const foot = element('div', 'vk-conv-foot')
  if (conversation.hasMentioned && conversation.conversationType === ConversationType.GROUP) {
    foot.append(element('span', 'vk-mention', kitText('mentioned')))
  }
  foot.append(element('span', 'vk-conv-preview', snapshot.preview))
  if (conversation.isDoNotDisturb) {
    const mark = element('span', 'vk-dnd', '🔕')
    mark.title = kitText('mute')
    foot.append(mark)
  }
  if (conversation.unreadMessageCount > 0) {
    const count = conversation.unreadMessageCount
    const badge = element('span', 'vk-badge', count > MAX_BADGE ? `${MAX_BADGE}+` : String(count))
    badge.classList.toggle('is-muted', conversation.isDoNotDisturb)
    foot.append(badge)
  }
  main.append(head, foot)
  row.append(avatar(snapshot.portraitUri), main)
  return row
}
