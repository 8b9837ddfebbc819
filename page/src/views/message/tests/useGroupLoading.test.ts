import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ElMessage } from 'element-plus'
import { ref } from 'vue'
import { CoreEvent, kitCore } from '@/im/kit'
import type { Target } from '@/im/lib'
import { get } from '@/utils/request'
import { useGroupLoading } from '../useGroupLoading'

vi.mock('@/utils/request', () => ({ get: vi.fn() }))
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
    replies.get('/group/g1/members')?.resolve({ code: 200, result: [{ role: 0 }] })
    replies.get('/group/g1')?.resolve({ code: 200, result: { id: 'g1', creatorId: 'u1', isMute: 0 } })
    await flush()
    expect(groupMembers.value).toEqual([{ role: 0 }])
    expect(groupInfo.value).toMatchObject({ creatorId: 'u1' })
    expect(isGroupAdmin.value).toBe(true)
  })

  it('keeps nothing of an owned group once another conversation is open', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, clearGroup, conversation, groupInfo, groupMembers, isGroupAdmin } = setup(g1)
    loadGroup(g1)
    replies.get('/group/g1/members')?.resolve({ code: 200, result: [{ role: 0 }] })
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

  it('removes the group when its members cannot be loaded, with a toast', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup, groupMembers } = setup(g1)
    groupMembers.value = [{ stale: true }]
    loadGroup(g1)
    replies.get('/group/g1/members')?.reject(new Error('403'))
    await flush()
    expect(ElMessage.error).toHaveBeenCalledWith('无法加载群成员信息，请确保您是该群的成员')
    expect(kitCore.removeConversation).toHaveBeenCalledWith(g1)
    expect(groupMembers.value).toEqual([])
  })

  it('removes the group and reloads the list when its record cannot be loaded, without a toast', async () => {
    const replies = deferredReplies()
    const g1 = { conversationType: 3, targetId: 'g1' }
    const { loadGroup } = setup(g1)
    loadGroup(g1)
    replies.get('/group/g1')?.reject(new Error('404'))
    await flush()
    expect(kitCore.removeConversation).toHaveBeenCalledWith(g1)
    expect(kitCore.emit).toHaveBeenCalledWith(CoreEvent.CONVERSATION, true)
    expect(ElMessage.error).not.toHaveBeenCalled()
  })
})
