import { beforeEach, describe, expect, it, vi } from 'vitest'
import { invoke } from '@/platform/invoke'
import { apiRequestOf, envelope, fakeApi, reply } from '@/testing/fakeNative'
import { newConversation, type Conversation } from '@/im/lib'
import { getConversationProfile, getGroupMembers, getUserProfile, placeholderPortrait } from '../custom_service'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
vi.mock('element-plus', () => ({
  ElMessage: { error: vi.fn() },
  ElNotification: { error: vi.fn(), warning: vi.fn() },
  ElMessageBox: { confirm: vi.fn() },
}))

const invokeMock = vi.mocked(invoke)

function conversation(conversationType: number, targetId: string): Conversation {
  return newConversation({ conversationType, targetId })
}

beforeEach(() => {
  vi.clearAllMocks()
  localStorage.clear()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

describe('getUserProfile', () => {
  it('names the profile by the asked id and falls back to the placeholder portrait', async () => {
    invokeMock.mockImplementation(fakeApi({ '/user/u%2F1': () => envelope(200, { id: 'other', nickname: 'Ann', portraitUri: '' }) }))
    expect(await getUserProfile('u/1')).toEqual({ id: 'u/1', name: 'Ann', portraitUri: placeholderPortrait })
    expect(placeholderPortrait.endsWith('60x60')).toBe(true)
  })

  it('rejects when the reply carries no user record', async () => {
    invokeMock.mockImplementation(fakeApi({ '/user/u1': () => envelope(200, null) }))
    await expect(getUserProfile('u1')).rejects.toThrow()
  })
})

describe('getConversationProfile', () => {
  it('filters marker conversations, asks once, and fills names, portraits and member counts', async () => {
    const route = vi.fn(() =>
      envelope(200, [
        { targetId: 'g1', name: 'Team', portraitUri: 'http://p/g1', memberCount: 4 },
        { targetId: 'same', name: 'Shared', portraitUri: '', memberCount: 9 },
      ]),
    )
    invokeMock.mockImplementation(fakeApi({ '/user/conversation': route }))
    const input = [
      conversation(3, 'g1'),
      conversation(1, ''),
      conversation(1, 'x__groupappley__y'),
      conversation(1, '__'),
      conversation(1, '__sys__'),
      conversation(1, 'a__b'),
      conversation(1, 'same'),
      conversation(3, 'same'),
    ]
    const profiles = await getConversationProfile(input)
    expect(route).toHaveBeenCalledOnce()
    expect(apiRequestOf(invokeMock.mock.calls[0][1]).data).toEqual([input[0], input[5], input[6], input[7]])
    expect(profiles.map((p) => [p.targetId, p.conversationType, p.name, p.portraitUri, p.memberCount])).toEqual([
      ['g1', 3, 'Team', 'http://p/g1', 4],
      ['a__b', 1, 'xin', placeholderPortrait, 0],
      ['same', 1, 'Shared', placeholderPortrait, 0],
      ['same', 3, 'Shared', placeholderPortrait, 9],
    ])
    expect(console.debug).toHaveBeenCalledWith('会话过滤结果: 8 -> 4')
  })

  it('makes no request when everything is filtered out, also for an empty list', async () => {
    expect(await getConversationProfile([])).toEqual([])
    expect(await getConversationProfile([conversation(1, '__x__')])).toEqual([])
    expect(invokeMock).not.toHaveBeenCalled()
    expect(console.warn).toHaveBeenCalledWith('所有会话都被过滤掉了')
  })

  it.each([
    ['the request fails', () => reply(null, { success: false, message: 'down' })],
    ['the result is not a list', () => envelope(200, { targetId: 'abc' })],
  ])('falls back to "会话_" names when %s', async (_case, route) => {
    invokeMock.mockImplementation(fakeApi({ '/user/conversation': route }))
    const profiles = await getConversationProfile([conversation(1, 'abc'), conversation(3, '0123456789')])
    expect(profiles.map((p) => [p.name, p.portraitUri, p.memberCount])).toEqual([
      ['会话_abc', placeholderPortrait, 0],
      ['会话_01234567', placeholderPortrait, 0],
    ])
  })
})

describe('getGroupMembers', () => {
  it('maps the member records in order', async () => {
    invokeMock.mockImplementation(
      fakeApi({
        '/group/g1/members': () =>
          envelope(200, [
            { user: { id: 'u1', nickname: 'Ann', portraitUri: 'http://p/1' }, groupNickname: 'Boss' },
            { user: { id: 'u2', nickname: 'Bo' }, groupNickname: '' },
          ]),
      }),
    )
    expect(await getGroupMembers({ conversationType: 3, targetId: 'g1' })).toEqual([
      { id: 'u1', groupNickname: 'Boss', name: 'Ann', portraitUri: 'http://p/1' },
      { id: 'u2', groupNickname: '', name: 'Bo', portraitUri: placeholderPortrait },
    ])
  })

  it.each([
    ['an empty group', () => envelope(200, [])],
    ['a failed request', () => envelope(403, null, 'not a member')],
    ['a result that is not a list', () => envelope(200, null)],
  ])('resolves an empty list for %s', async (_case, route) => {
    invokeMock.mockImplementation(fakeApi({ '/group/g1/members': route }))
    expect(await getGroupMembers({ conversationType: 3, targetId: 'g1' })).toEqual([])
  })
})
