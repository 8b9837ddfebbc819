// The business server's group records as the group panel and the mention picker use them,
// decoded from the wire, and the rules both share: display names and who may kick whom.
import { isRecord } from '@/platform/decode'

export const MemberRole = { OWNER: 0, MEMBER: 1, ADMINISTRATOR: 2 } as const

/** `result` of GET /group/{id}. A type alias, so that it passes where a plain record is taken. */
export type GroupInfo = {
  id?: string
  name?: string
  memberCount?: number
  creatorId?: string
  isMute?: number
}

export type GroupMember = {
  role: number
  groupNickname: string
  displayName?: string
  user: { id: string; nickname: string; portraitUri: string }
}

/** A friend that can be added to the group. */
export type Candidate = { id: string; name: string; portraitUri: string }

const text = (value: unknown) => (typeof value === 'string' ? value : '')

export function decodeGroupInfo(value: unknown): GroupInfo {
  if (!isRecord(value)) return {}
  const info: GroupInfo = {}
  if (typeof value.id === 'string') info.id = value.id
  if (typeof value.name === 'string') info.name = value.name
  if (typeof value.memberCount === 'number') info.memberCount = value.memberCount
  if (typeof value.creatorId === 'string') info.creatorId = value.creatorId
  if (typeof value.isMute === 'number') info.isMute = value.isMute
  return info
}

function decodeMember(value: unknown): GroupMember[] {
  if (!isRecord(value) || !isRecord(value.user) || typeof value.user.id !== 'string' || value.user.id === '') return []
  const member: GroupMember = {
    role: typeof value.role === 'number' ? value.role : MemberRole.MEMBER,
    groupNickname: text(value.groupNickname),
    user: { id: value.user.id, nickname: text(value.user.nickname), portraitUri: text(value.user.portraitUri) },
  }
  if (typeof value.displayName === 'string') member.displayName = value.displayName
  return [member]
}

/** `result` of GET /group/{id}/members; records without a user id are left out. */
export function decodeMembers(value: unknown): GroupMember[] {
  return Array.isArray(value) ? value.flatMap(decodeMember) : []
}

/** `result` of GET /friendship/all as candidates, in the server's order. */
export function decodeCandidates(value: unknown): Candidate[] {
  if (!Array.isArray(value)) return []
  return value.flatMap((entry) => {
    const user = isRecord(entry) ? entry.user : undefined
    if (!isRecord(user) || typeof user.id !== 'string' || user.id === '') return []
    return [{ id: user.id, name: text(user.nickname), portraitUri: text(user.portraitUri) }]
  })
}

/** The first non-empty of the group's display name, the group nickname and the user's nickname. */
export function memberDisplayName(member: GroupMember): string {
  return member.displayName || member.groupNickname || member.user.nickname
}

/** The name the member set for this group, when there is one (the user card's nickname line). */
export function memberGroupName(member: GroupMember): string {
  return member.displayName || member.groupNickname
}

/** The owner may kick ordinary members; nobody else sees the control. */
export function canKick(viewerIsOwner: boolean, member: GroupMember): boolean {
  return viewerIsOwner && member.role === MemberRole.MEMBER
}

/** The catalogue key of the member's role badge, or null for an ordinary member. */
export function roleBadge(role: number): string | null {
  if (role === MemberRole.OWNER) return 'groupPanel.owner'
  if (role === MemberRole.ADMINISTRATOR) return 'groupPanel.administrator'
  return null
}

/** Friends that are not members yet. */
export function addableFriends(friends: Candidate[], members: GroupMember[]): Candidate[] {
  const memberIds = new Set(members.map((member) => member.user.id))
  return friends.filter((friend) => !memberIds.has(friend.id))
}

/** Candidates whose name or id holds the search text, letter case ignored. */
export function searchCandidates(candidates: Candidate[], search: string): Candidate[] {
  const needle = search.toLowerCase()
  if (needle === '') return candidates
  return candidates.filter((c) => c.name.toLowerCase().includes(needle) || c.id.toLowerCase().includes(needle))
}
