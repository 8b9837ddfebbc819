import { flushPromises, mount } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { CoreEvent, defineCustomElements, kitCore } from '@/im/kit'
import * as RongIMLib from '@/im/lib'
import { ElMessage } from 'element-plus'
import { get } from '@/utils/request'
import { quietCall } from '@/utils/quietCall'
import Message from '../../Message.vue'

// The search above the list has tests of its own.
vi.mock('@/views/message/search/ConversationSearch.vue', () => ({ default: { render: () => null } }))

const query: Record<string, string> = {}
const router = { replace: vi.fn() }
vi.mock('vue-router', () => ({ useRoute: () => ({ query }), useRouter: () => router }))
vi.mock('@/utils/quietCall', () => ({ quietCall: vi.fn() }))
vi.mock('@/utils/request', () => ({ get: vi.fn(() => new Promise(() => {})) }))
vi.mock('element-plus', () => ({
  ElMessage: { warning: vi.fn(), success: vi.fn(), error: vi.fn() },
}))
vi.mock('@/im/lib', async (original) => ({
  ...(await original<typeof import('@/im/lib')>()),
  connect: vi.fn(),
  getConversation: vi.fn(),
}))

const group = { conversationType: 3, targetId: 'g1', channelId: '' }

beforeEach(() => {
  vi.clearAllMocks()
  for (const key of Object.keys(query)) delete query[key]
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1')
  localStorage.setItem('lang', 'en')
  window.curUser = undefined
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.mocked(RongIMLib.connect).mockResolvedValue({ code: 0, msg: '', data: { userId: 'u1' } })
  defineCustomElements()
})

describe('Message screen', () => {
  it('connects, publishes curUser and norvik, keeps lang, and reloads the list', async () => {
    const emit = vi.spyOn(kitCore, 'emit')
    const wrapper = mount(Message)
    await flushPromises()
    expect(RongIMLib.connect).toHaveBeenCalledWith('tok')
    expect(window.curUser).toBe('u1')
    expect(window.norvik).toBe(kitCore)
    expect(localStorage.getItem('lang')).toBe('en')
    expect(emit).toHaveBeenCalledWith(CoreEvent.CONVERSATION, true)
    wrapper.unmount()
  })

  describe('when the IM service refuses the token', () => {
    const refused = { code: RongIMLib.ErrorCode.TOKEN_REFUSED, msg: 'invalid or expired token' }
    const connected = { code: RongIMLib.ErrorCode.SUCCESS, msg: '', data: { userId: 'u1' } }

    it('goes back to the login screen, signed out, when the business server gives no new token', async () => {
      vi.mocked(RongIMLib.connect).mockResolvedValue(refused)
      vi.mocked(quietCall).mockResolvedValue({ code: 5001, result: null })
      const emit = vi.spyOn(kitCore, 'emit')
      const wrapper = mount(Message)
      await vi.waitFor(() => expect(router.replace).toHaveBeenCalledWith('/'))
      expect(ElMessage.error).toHaveBeenCalledOnce()
      expect(vi.mocked(quietCall).mock.calls.map(([url]) => url)).toEqual(['/user/im_token', '/user/logout'])
      expect(localStorage.getItem('Admin-Token')).toBeNull()
      expect(emit).not.toHaveBeenCalledWith(CoreEvent.CONVERSATION, true)
      wrapper.unmount()
    })

    it('signs in again with a new token when a working session is refused later', async () => {
      const wrapper = mount(Message)
      await flushPromises()
      vi.mocked(RongIMLib.connect).mockResolvedValueOnce(refused).mockResolvedValueOnce(connected)
      vi.mocked(quietCall).mockResolvedValue({ code: 200, result: { id: 'u1', token: 'fresh' } })
      kitCore.changes.emit('status', 'rejected')
      await vi.waitFor(() => expect(RongIMLib.connect).toHaveBeenCalledTimes(3))
      expect(vi.mocked(RongIMLib.connect).mock.calls.map(([token]) => token)).toEqual(['tok', 'tok', 'fresh'])
      expect(localStorage.getItem('Admin-Token')).toBe('fresh')
      expect(router.replace).not.toHaveBeenCalled()
      wrapper.unmount()
    })
  })

  it('runs each handler once per event after leaving and coming back', async () => {
    mount(Message).unmount()
    const wrapper = mount(Message)
    await flushPromises()
    kitCore.emit(CoreEvent.SWITCH_CONVERSATION, group)
    // One load of the group: its members and its record.
    expect(vi.mocked(get).mock.calls.map(([url]) => url)).toEqual(['/group/g1/members', '/group/g1'])
    kitCore.emit('group_mute_changed', { targetId: 'g1', auditType: 1 })
    expect(get).toHaveBeenCalledTimes(4)
    kitCore.emit(CoreEvent.SWITCH_CONVERSATION, null)
    expect(get).toHaveBeenCalledTimes(4)
    wrapper.unmount()
  })

  it('follows live group notices of the open group, except one that takes this user out', async () => {
    const wrapper = mount(Message)
    await flushPromises()
    kitCore.emit(CoreEvent.SWITCH_CONVERSATION, group)
    vi.mocked(get).mockClear()
    const notice = (targetId: string, operation: string, targetUserIds: string[]) =>
      kitCore.emit('group_notice', { conversationType: 3, targetId, operation, targetUserIds })
    notice('g1', 'Add', ['u9'])
    notice('g1', 'Kicked', ['u9'])
    notice('g2', 'Add', ['u9'])
    notice('g1', 'Kicked', ['u1'])
    notice('g1', 'Quit', ['u1'])
    expect(vi.mocked(get).mock.calls.map(([url]) => url)).toEqual(['/group/g1/members', '/group/g1', '/group/g1/members', '/group/g1'])
    wrapper.unmount()
  })

  it('opens the conversation named by the route query', async () => {
    Object.assign(query, { from: 'group', targetId: 'g1' })
    vi.mocked(RongIMLib.getConversation).mockResolvedValue({ code: 0, msg: '', data: { ...group } as never })
    const switched = vi.fn()
    kitCore.on(CoreEvent.SWITCH_CONVERSATION, switched)
    const wrapper = mount(Message)
    await flushPromises()
    expect(RongIMLib.getConversation).toHaveBeenCalledWith({ conversationType: 3, targetId: 'g1' })
    expect(switched).toHaveBeenCalledWith(expect.objectContaining({ targetId: 'g1' }))
    kitCore.off(CoreEvent.SWITCH_CONVERSATION, switched)
    wrapper.unmount()
  })

  it('reopens the conversation open when the screen was left, for the same user only', async () => {
    const select = vi.spyOn(kitCore, 'selectConversation').mockImplementation(async (target) => {
      kitCore.emit(CoreEvent.SWITCH_CONVERSATION, { ...target, channelId: '' })
      return { code: 0, msg: '' }
    })
    const visit = async () => {
      const wrapper = mount(Message)
      await flushPromises()
      return wrapper
    }
    let wrapper = await visit()
    kitCore.emit(CoreEvent.SWITCH_CONVERSATION, group)
    wrapper.unmount()

    wrapper = await visit()
    expect(select).toHaveBeenCalledWith({ conversationType: 3, targetId: 'g1' })
    wrapper.unmount()

    select.mockClear()
    vi.mocked(RongIMLib.connect).mockResolvedValue({ code: 0, msg: '', data: { userId: 'u2' } })
    wrapper = await visit()
    expect(select).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it('focuses the search field on Ctrl+K from anywhere on the screen', async () => {
    // The search field as the browser sees it: an input with the agreed id.
    const ConversationSearch = { template: '<input id="conversation-search" />' }
    const wrapper = mount(Message, { attachTo: document.body, global: { stubs: { ConversationSearch } } })
    await flushPromises()
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true }))
    expect(document.activeElement?.id).toBe('conversation-search')
    wrapper.unmount()
  })
})
