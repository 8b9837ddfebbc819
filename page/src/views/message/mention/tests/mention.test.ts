import { describe, expect, it } from 'vitest'
import type { GroupMember } from '../../group/groupRecords'
import { mentionEveryone, mentionMembers, searchMembers, toggleSelection } from '../mention'

const member = (id: string, nickname: string, groupNickname = ''): GroupMember => ({
  role: 1,
  groupNickname,
  user: { id, nickname, portraitUri: '' },
})
const members = [member('u1001', '林书瑶'), member('u1004', 'Mateo Ferrand', 'Mateo'), member('U2000', 'ann')]

describe('mention text and record', () => {
  it('for everyone', () => {
    expect(mentionEveryone()).toEqual({ text: '@所有人 ', info: { type: 1, userIdList: [], mentionedContent: '@所有人' } })
  })

  it.each([
    ['one member', ['u1001'], '@林书瑶 '],
    ['ticking order, by display name', ['u1004', 'u1001'], '@Mateo @林书瑶 '],
    ['a member no longer loaded, by id', ['u1001', 'gone'], '@林书瑶 @gone '],
  ])('for chosen members: %s', (_name, ids, text) => {
    expect(mentionMembers(ids, members)).toEqual({ text, info: { type: 2, userIdList: ids, mentionedContent: text.slice(0, -1) } })
  })

  it('nothing for no member; the same member picked twice is unticked again', () => {
    expect(mentionMembers([], members)).toBeNull()
    expect(toggleSelection(toggleSelection(['u1004'], 'u1001'), 'u1001')).toEqual(['u1004'])
    expect(toggleSelection(['u1004', 'u1001'], 'u1004')).toEqual(['u1001'])
  })
})

describe('member search', () => {
  it.each([
    ['', ['u1001', 'u1004', 'U2000']],
    ['mateo', ['u1004']],
    ['MATEO', ['u1004']],
    ['ferrand', []],
    ['U100', ['u1001', 'u1004']],
    ['u2', ['U2000']],
    ['书', ['u1001']],
  ])('"%s" finds %j by display name or id, letter case ignored', (search, ids) => {
    expect(searchMembers(members, search).map((m) => m.user.id)).toEqual(ids)
  })
})
