import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ElMessage } from 'element-plus'
import { ref } from 'vue'
import { CoreEvent, kitCore } from '@/im/kit'
import type { Target } from '@/im/lib'
import { BusinessCodeError, SESSION_EXPIRED, get } from '@/utils/request'
import { useGroupLoading } from '../useGroupLoading'

vi.mock('@/utils/request', async (original) => ({ ...(await original<typeof import('@/utils/request')>()), get: vi.fn() }))
vi.mock('element-plus', () => ({ ElMessage: { error: vi.fn() } }))

const getMock = vi.mocked(get)

/** Replies the test settles by hand, in any order. */
function deferredReplies() {
  const pending = new Map<string, { resolve(v: unknown): void; reject(e: unknown): void }>()
  getMock.mockImplementation(
    (url: string) =>
      new Promise((resolve, reject) => {
        pending.set(url, { resolve: (v) => resolve(v as never), reject })
      }),
  )
  return pending
}

const flush = () => new Promise((r) => setTimeout(r, 0))
const member = { role: 0, groupNickname: '', user: { id: 'u1', nickname: '林书瑶', portraitUri: '' } }

beforeEach(() => {
  vi.clearAllMocks()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(kitCore, 'removeConversation').mockResolvedValue({ code: 0, msg: '', data: null })
  vi.spyOn(kitCore, 'emit').mockImplementation(() => {})
})

function setup(open: Target) {
  const conversation = ref<Target | null>(open)
  const group = useGroupLoading(conversation, ref('u1'))
  return { conversation, ...group }
}

describe('useGroupLoading', () => {
  it('never loads a private conversation', () => {
    const { loadGroup } = setup({ conversationType: 1, targetId: 'u2' })
    loadGroup({ conversationType: 1, targetId: 'u2' })
    expect(getMock).not.toHaveBeenCalled()
  })

  it('takes the record and the members, and tells the owner apart', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, groupInfo, groupMembers, isGroupAdmin } = setup(g1)
    loadGroup(g1)
    replies.get('/group/g1/members')?.resolve({ code: 200, result: [member, { role: 1 }] })
    replies.get('/group/g1')?.resolve({ code: 200, result: { id: 'g1', creatorId: 'u1', isMute: 0 } })
    await flush()
    expect(groupMembers.value).toEqual([member])
    expect(groupInfo.value).toMatchObject({ creatorId: 'u1' })
    expect(isGroupAdmin.value).toBe(true)
  })

  it('keeps nothing of an owned group once another conversation is open', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, clearGroup, conversation, groupInfo, groupMembers, isGroupAdmin } = setup(g1)
    loadGroup(g1)
    replies.get('/group/g1/members')?.resolve({ code: 200, result: [member] })
    replies.get('/group/g1')?.resolve({ code: 200, result: { id: 'g1', creatorId: 'u1', isMute: 0 } })
    await flush()
    conversation.value = { conversationType: 1, targetId: 'u2' }
    clearGroup()
    loadGroup(conversation.value)
    expect([groupInfo.value, groupMembers.value, isGroupAdmin.value]).toEqual([{}, [], false])
  })

  it('drops replies for a group that is no longer open', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, conversation, groupInfo, groupMembers } = setup(g1)
    loadGroup(g1)
    conversation.value = { conversationType: 3, targetId: 'g2' }
    replies.get('/group/g1/members')?.reject(new Error('slow failure'))
    replies.get('/group/g1')?.resolve({ code: 200, result: { id: 'g1', isMute: 1 } })
    await flush()
    expect(groupInfo.value).toEqual({})
    expect(groupMembers.value).toEqual([])
    expect(kitCore.removeConversation).not.toHaveBeenCalled()
    expect(ElMessage.error).not.toHaveBeenCalled()
  })

  it.each([
    ['members refused: not a member', 'members', new BusinessCodeError(403, '只有群成员才能获取群成员信息'), true],
    ['record refused: not a member', 'record', new BusinessCodeError(403, '不是该群成员'), true],
    ['members: network failure', 'members', new Error('请求失败: timeout'), false],
    ['record: network failure', 'record', new Error('请求失败: timeout'), false],
    ['members: server error', 'members', new Error('系统未知错误'), false],
    ['record: no such group', 'record', 'error', false],
    ['members: session expired', 'members', SESSION_EXPIRED, false],
  ])('%s: one toast, and the group leaves the list only when not a member', async (_name, which, failure, isRemoved) => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, hasLoadFailed, groupMembers } = setup(g1)
    loadGroup(g1)
    const [failing, other] = which === 'members' ? ['/group/g1/members', '/group/g1'] : ['/group/g1', '/group/g1/members']
    replies.get(failing)?.reject(failure)
    replies.get(other)?.reject(failure)
    await flush()
    expect(ElMessage.error).toHaveBeenCalledTimes(1)
    expect(ElMessage.error).toHaveBeenCalledWith('无法加载群成员信息，请确保您是该群的成员')
    expect(hasLoadFailed.value).toBe(true)
    if (isRemoved) {
      expect(kitCore.removeConversation).toHaveBeenCalledExactlyOnceWith(g1)
      expect(kitCore.emit).toHaveBeenCalledWith(CoreEvent.CONVERSATION, true)
      expect(groupMembers.value).toEqual([])
    } else {
      expect(kitCore.removeConversation).not.toHaveBeenCalled()
    }
  })

  it('a retry clears the failure and takes the new replies', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, hasLoadFailed, groupMembers } = setup(g1)
    loadGroup(g1)
    replies.get('/group/g1/members')?.reject(new Error('offline'))
    await flush()
    loadGroup(g1)
    expect(hasLoadFailed.value).toBe(false)
    replies.get('/group/g1/members')?.resolve({ code: 200, result: [member] })
    await flush()
    expect(groupMembers.value).toEqual([member])
  })

  it('drops a slow reply of an earlier load of the same group', async () => {
    const first = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, groupMembers } = setup(g1)
    loadGroup(g1)
    const stale = first.get('/group/g1/members')
    const second = deferredReplies()
    loadGroup(g1)
    second.get('/group/g1/members')?.resolve({ code: 200, result: [member] })
    await flush()
    stale?.resolve({ code: 200, result: [] })
    await flush()
    expect(groupMembers.value).toEqual([member])
  })
})
