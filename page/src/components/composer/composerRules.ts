// The composer's derived states, as plain functions of its inputs.
import { ConversationType, type Target } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { translate } from '@/lang'


/**
 * Muted: a group whose record says `isMute` (present, not null, not 0) and whose owner
 * (`creatorId`, non-empty) is not the user. One-to-one conversations are never muted.
 */
export function isMutedIn(conversation: Target | null | undefined, groupInfo: unknown, currentUserId: string | null | undefined): boolean {
  if (conversation?.conversationType !== ConversationType.GROUP || !isRecord(groupInfo)) return false
  const owner = groupInfo.creatorId
  const isOwner = typeof owner === 'string' && owner !== '' && !!currentUserId && owner === currentUserId
  const mute = groupInfo.isMute
  return !isOwner && mute !== undefined && mute !== null && mute !== 0
}

/**
 * Why the composer is closed, or null when it is open: muted, or a group whose record has
 * not arrived yet, since until then nobody knows whether the user is muted there.
 */
export function lockText(conversation: Target | null | undefined, groupInfo: unknown, currentUserId: string | null | undefined): string | null {
  if (conversation?.conversationType === ConversationType.GROUP && !(isRecord(groupInfo) && Object.keys(groupInfo).length > 0)) {
    return translate('composer.groupLoading')
  }
  return isMutedIn(conversation, groupInfo, currentUserId) ? translate('composer.muted') : null
}

export function placeholderText(locked: string | null, hasConversation: boolean): string {
  if (locked !== null) return locked
  return translate(hasConversation ? 'composer.placeholder' : 'message.selectConversationFirst')
}

export interface SendState {
  /** Why sending is closed (`lockText`), or null. */
  locked: string | null
  imageCount: number
  hasText: boolean
}

export function canSend({ locked, imageCount, hasText }: SendState): boolean {
  return locked === null && (hasText || imageCount > 0)
}

/** The send button's tooltip: what a send would do now. */
export function sendTooltip(state: SendState): string {
  if (state.locked !== null) return state.locked
  if (!canSend(state)) return translate('composer.nothingTyped')
  const parts: string[] = []
  if (state.imageCount > 0) parts.push(translate(state.imageCount === 1 ? 'composer.oneImage' : 'composer.images', { count: state.imageCount }))
  if (state.hasText) parts.push(translate('composer.textPart'))
  return translate('composer.sendWhat', { parts: parts.join(' + ') })
}
