// The records of the friend and group lists, decoded from the business server's replies,
// and the lists' search.
import { isRecord } from '@/platform/decode'

/** One row of either list: a friend or a group. */
export interface Contact {
  id: string
  label: string
  portraitUri: string
}

const text = (value: unknown) => (typeof value === 'string' ? value : '')

/** `result` of GET /friendship/all: a list of `{ user: { id, nickname, portraitUri } }`. */
export function decodeFriends(result: unknown): Contact[] {
  if (!Array.isArray(result)) return []
  return result.flatMap((entry) => {
    const user = isRecord(entry) ? entry.user : undefined
    if (!isRecord(user) || typeof user.id !== 'string' || user.id === '') return []
    return [{ id: user.id, label: text(user.nickname), portraitUri: text(user.portraitUri) }]
  })
}

/** `result` of GET /user/favgroups: `{ list: [{ id, name, portraitUri }] }`. */
export function decodeGroups(result: unknown): Contact[] {
  const list = isRecord(result) ? result.list : undefined
  if (!Array.isArray(list)) return []
  return list.flatMap((group) => {
    if (!isRecord(group) || typeof group.id !== 'string' || group.id === '') return []
    return [{ id: group.id, label: text(group.name), portraitUri: text(group.portraitUri) }]
  })
}

/** Plain substring search on the label; letter case counts. */
export function filterContacts(contacts: Contact[], search: string): Contact[] {
  return search === '' ? contacts : contacts.filter((contact) => contact.label.includes(search))
}
