import { describe, expect, it } from 'vitest'
import {
  addableFriends,
  canKick,
  decodeCandidates,
  decodeGroupInfo,
  decodeMembers,
  memberDisplayName,
  memberGroupName,
  searchCandidates,
  type GroupMember,
} from '../groupRecords'

const member = (id: string, role = 1, names: Partial<Pick<GroupMember, 'displayName' | 'groupNickname'>> = {}, nickname = id): GroupMember => ({
  role,
  groupNickname: names.groupNickname ?? '',
  ...(names.displayName === undefined ? {} : { displayName: names.displayName }),
  user: { id, nickname, portraitUri: '' },
})

describe('display name', () => {
  it.each([
    ['display name first', { displayName: 'D', groupNickname: 'G' }, 'D', 'D'],
    ['group nickname when the display name is empty', { displayName: '', groupNickname: 'G' }, 'G', 'G'],
    ['group nickname without a display name', { groupNickname: 'G' }, 'G', 'G'],
    ['the nickname when neither is set: no nickname line', { groupNickname: '' }, 'Nick', ''],
  ])('%s', (_name, names, shown, cardNickname) => {
    const m = member('u1', 1, names, 'Nick')
    expect(memberDisplayName(m)).toBe(shown)
    expect(memberGroupName(m)).toBe(cardNickname)
  })
})

describe('kick control', () => {
  // role × viewer: only the owner sees it, and only on ordinary members.
  it.each([
    [0, true, false],
    [2, true, false],
    [1, true, true],
    [0, false, false],
    [2, false, false],
    [1, false, false],
  ])('role %i, viewer is owner %s → %s', (role, viewerIsOwner, shown) => {
    expect(canKick(viewerIsOwner, member('u2', role))).toBe(shown)
  })
})

describe('add-member candidates', () => {
  const friends = decodeCandidates([
    { user: { id: 'u1002', nickname: '周子航', portraitUri: 'p' } },
    { user: { id: 'u1004', nickname: 'Mateo Ferrand' } },
    { user: { id: 'u1006', nickname: 'Ingrid Solberg' } },
    { user: {} },
    42,
  ])

  it('are the friends who are not members, in the server order', () => {
    expect(addableFriends(friends, [member('u1002', 2)]).map((c) => c.id)).toEqual(['u1004', 'u1006'])
    expect(addableFriends(friends, friends.map((f) => member(f.id)))).toEqual([])
    expect(decodeCandidates(undefined)).toEqual([])
  })

  it.each([
    ['', ['u1002', 'u1004', 'u1006']],
    ['MATEO', ['u1004']],
    ['solberg', ['u1006']],
    ['U100', ['u1002', 'u1004', 'u1006']],
    ['U1006', ['u1006']],
    ['子航', ['u1002']],
    ['nobody', []],
  ])('search "%s" (names and ids, letter case ignored)', (search, ids) => {
    expect(searchCandidates(friends, search).map((c) => c.id)).toEqual(ids)
  })
})

describe('group records', () => {
  it('keep only well-typed fields, and members need a user id', () => {
    expect(decodeGroupInfo({ id: 'g1', name: 7, creatorId: 'u1', isMute: 1, memberCount: '5' })).toEqual({ id: 'g1', creatorId: 'u1', isMute: 1 })
    expect(decodeGroupInfo(null)).toEqual({})
    expect(decodeMembers([{ user: { id: 'u1' }, role: 0 }, { user: { id: '' } }, { role: 1 }, 'x'])).toEqual([member('u1', 0, {}, '')])
    expect(decodeMembers({})).toEqual([])
  })
})
