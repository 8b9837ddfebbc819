import { describe, expect, it } from 'vitest'
import { decodeFriends, decodeGroups, filterContacts, type Contact } from '../contacts'

const contact = (label: string): Contact => ({ id: label, label, portraitUri: '' })
const list = ['AB', 'ab', 'xaby', '林书瑶', ''].map(contact)

describe('contact search', () => {
  it.each([
    ['', ['AB', 'ab', 'xaby', '林书瑶', '']],
    ['ab', ['ab', 'xaby']],
    ['AB', ['AB']],
    ['书', ['林书瑶']],
    ['zz', []],
  ])('"%s" keeps %j, in order, letter case counting', (search, labels) => {
    expect(filterContacts(list, search).map((c) => c.label)).toEqual(labels)
  })
})

describe('contact records', () => {
  it('reads friends from the list, skipping records without a user id', () => {
    const result = [
      { user: { id: 'u2', nickname: '周子航', portraitUri: 'p2' } },
      { user: { id: 'u3' } },
      { user: { nickname: 'no id' } },
      'junk',
      null,
    ]
    expect(decodeFriends(result)).toEqual([
      { id: 'u2', label: '周子航', portraitUri: 'p2' },
      { id: 'u3', label: '', portraitUri: '' },
    ])
    expect(decodeFriends(undefined)).toEqual([])
    expect(decodeFriends({ list: [] })).toEqual([])
  })

  it('reads groups from result.list; an absent list counts as empty', () => {
    expect(decodeGroups({ list: [{ id: 'g1', name: '产品周会', portraitUri: 'p' }, { name: 'no id' }] })).toEqual([
      { id: 'g1', label: '产品周会', portraitUri: 'p' },
    ])
    expect(decodeGroups({})).toEqual([])
    expect(decodeGroups([{ id: 'g1' }])).toEqual([])
  })
})
