// What differs between the friend list and the group list: where the list comes from,
// the search hint, and which conversation the action opens.
import { ConversationType } from '@/im/lib'
import { get } from '@/utils/request'
import { decodeFriends, decodeGroups, type Contact } from './contacts'

export interface ContactKind {
  /** `from` of the conversation screen's route query. */
  from: 'friend' | 'group'
  conversationType: number
  /** Catalogue key of the list's accessible name. */
  listLabelKey: string
  /** Catalogue key of the search hint. */
  placeholderKey: string
  load(): Promise<Contact[]>
}

export const FRIEND_KIND: ContactKind = {
  from: 'friend',
  conversationType: ConversationType.PRIVATE,
  listLabelKey: 'main.friends',
  placeholderKey: 'contacts.friendPlaceholder',
  load: async () => decodeFriends((await get('/friendship/all')).result),
}

export const GROUP_KIND: ContactKind = {
  from: 'group',
  conversationType: ConversationType.GROUP,
  listLabelKey: 'main.groups',
  placeholderKey: 'group.searchPlaceholder',
  load: async () => decodeGroups((await get('/user/favgroups', { params: { offset: 0, limit: 65000 } })).result),
}
