// The profile providers handed to the kit core: names and portraits from the business
// server. They keep nothing; the kit decides how often to ask.
import type { ConversationProfile, GroupMemberProfile, ProfileService, UserProfile } from '@/im/kit'
import { ConversationType, type Conversation, type Target } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { placeholderImageUrl } from '@/settings'
import { logDebug, logError } from '@/utils/log'
import { get, post } from '@/utils/request'
import { markerRule } from './custom_conversation'
import { translate } from '@/lang'

/** The same 60×60 placeholder for everyone without a portrait. */
export const placeholderPortrait = `${placeholderImageUrl}60x60`

function nonEmptyString(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined
}

function portraitOf(value: unknown): string {
  return nonEmptyString(value) ?? placeholderPortrait
}

/** Ids go into the path as one escaped segment, so that no id can reach another endpoint. */
function segment(id: string): string {
  return encodeURIComponent(id)
}

export async function getUserProfile(userId: string): Promise<UserProfile> {
  const envelope = await get(`/user/${segment(userId)}`)
  if (!isRecord(envelope.result)) throw new Error(`no user record for ${userId}`)
  return {
    id: userId,
    name: typeof envelope.result.nickname === 'string' ? envelope.result.nickname : '',
    portraitUri: portraitOf(envelope.result.portraitUri),
  }
}

function keptConversations(conversations: Conversation[]): Conversation[] {
  const kept = conversations.filter((conversation) => {
    const marker = markerRule(conversation)
    if (marker) console.warn(marker.warning, marker.shown)
    return marker === null
  })
  logDebug(`会话过滤结果: ${conversations.length} -> ${kept.length}`)
  return kept
}

function fallbackProfiles(kept: Conversation[]): ConversationProfile[] {
  return kept.map((conversation) => ({
    ...conversation,
    name: translate('conversation.fallbackName', { id: conversation.targetId.slice(0, 8) }),
    portraitUri: placeholderPortrait,
    memberCount: 0,
  }))
}

export async function getConversationProfile(conversations: Conversation[]): Promise<ConversationProfile[]> {
  const kept = keptConversations(conversations)
  if (kept.length === 0) {
    console.warn('所有会话都被过滤掉了')
    return []
  }
  let records: unknown[]
  try {
    const envelope = await post('/user/conversation', kept)
    if (envelope.result !== undefined && envelope.result !== null && !Array.isArray(envelope.result)) {
      throw new Error('result is not a list')
    }
    records = Array.isArray(envelope.result) ? envelope.result : []
  } catch (error) {
    logError('获取会话详情失败:', error)
    return fallbackProfiles(kept)
  }
  return kept.map((conversation) => {
    // Matched by target id only: a private and a group conversation with one id share a record.
    const info = records.find((r) => isRecord(r) && r.targetId === conversation.targetId)
    const record = isRecord(info) ? info : undefined
    logDebug('会话信息:', record)
    const memberCount = typeof record?.memberCount === 'number' ? record.memberCount : 0
    return {
      ...conversation,
      name: nonEmptyString(record?.name) ?? 'xin',
      portraitUri: portraitOf(record?.portraitUri),
      memberCount: conversation.conversationType === ConversationType.GROUP ? memberCount : 0,
    }
  })
}

function memberProfile(raw: unknown): GroupMemberProfile | null {
  if (!isRecord(raw) || !isRecord(raw.user) || typeof raw.user.id !== 'string') return null
  return {
    id: raw.user.id,
    groupNickname: typeof raw.groupNickname === 'string' ? raw.groupNickname : undefined,
    name: typeof raw.user.nickname === 'string' ? raw.user.nickname : '',
    portraitUri: portraitOf(raw.user.portraitUri),
  }
}

export async function getGroupMembers(conversation: Target): Promise<GroupMemberProfile[]> {
  try {
    const envelope = await get(`/group/${segment(conversation.targetId)}/members`)
    if (!Array.isArray(envelope.result)) throw new Error('result is not a list')
    return envelope.result.map(memberProfile).filter((m): m is GroupMemberProfile => m !== null)
  } catch (error) {
    logError('获取群组成员失败:', error)
    return []
  }
}

export const service: ProfileService = { getUserProfile, getConversationProfile, getGroupMembers }
