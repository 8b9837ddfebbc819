// What the mention picker hands the composer: the text that replaces the typed '@' and the
// mention record that goes out with the next text message.
import { MentionedType, type MentionedInfo } from '@/im/lib'
import { memberDisplayName, type GroupMember } from '../group/groupRecords'

/** The composer's side of a mention (exposed by the message composer). */
export interface MentionComposer {
  /** Greater than 0 while a typed '@' waits to be replaced. */
  mentionAtPosition: number
  insertTextAtCursor(text: string, replaceAtSymbol: boolean): void
  setMentionedInfo(info: MentionedInfo): void
}

export interface Mention {
  text: string
  info: MentionedInfo
}

const EVERYONE = '@所有人'

export function mentionEveryone(): Mention {
  return { text: `${EVERYONE} `, info: { type: MentionedType.ALL, userIdList: [], mentionedContent: EVERYONE } }
}

/** The chosen members in ticking order, each by display name (by id when no longer loaded); null for none. */
export function mentionMembers(selectedIds: string[], members: GroupMember[]): Mention | null {
  if (selectedIds.length === 0) return null
  const names = selectedIds.map((id) => {
    const member = members.find((m) => m.user.id === id)
    return `@${member ? memberDisplayName(member) : id}`
  })
  const content = names.join(' ')
  return { text: `${content} `, info: { type: MentionedType.SINGAL, userIdList: [...selectedIds], mentionedContent: content } }
}

/** Members whose display name or user id holds the search text, letter case ignored. */
export function searchMembers(members: GroupMember[], search: string): GroupMember[] {
  const needle = search.toLowerCase()
  if (needle === '') return [...members]
  return members.filter((m) => memberDisplayName(m).toLowerCase().includes(needle) || m.user.id.toLowerCase().includes(needle))
}

/** The selection after a click on a member: ticked at the end, or unticked. */
export function toggleSelection(selected: string[], id: string): string[] {
  return selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id]
}
