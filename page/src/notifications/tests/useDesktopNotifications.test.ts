import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { kitCore } from '@/im/kit'
import { conversation, message } from '@/im/lib/tests/fake_service'
import { NOTIFICATION_ACTIVATED_EVENT } from '@/platform/desktop'
import { invoke } from '@/platform/invoke'
import { envelope, fakeApi } from '@/testing/fakeNative'
import { mountAt } from '@/testing/mountApp'
import { saveNotificationSettings } from '../settings'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
vi.mock('@/views/Message.vue', () => ({ default: { render: () => null } }))

const shell = { invoke: vi.fn(), notify: vi.fn(), withdrawNotification: vi.fn(), setUnreadCount: vi.fn() }
const mentionOfEveryone = { content: '@所有人 开会', mentionedInfo: { type: 1, userIdList: [] } }

async function arrive(overrides: Parameters<typeof message>[0]) {
  kitCore.changes.emit('received', message(overrides))
  await flushPromises()
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1')
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(document, 'hasFocus').mockReturnValue(false)
  window.__velmora = shell
  vi.mocked(invoke).mockImplementation(
    fakeApi({
      '/user/u1': () => envelope(200, {}),
      '/user/u2': () => envelope(200, { nickname: 'Ann' }),
      '/user/conversation': () => envelope(200, [{ targetId: 'g1', name: 'Team' }]),
    }),
  )
  kitCore.conversations.replaceAll([
    conversation('u2', { unreadMessageCount: 1 }),
    conversation('g1', { conversationType: 3, isDoNotDisturb: true, unreadMessageCount: 1 }),
  ])
})

afterEach(() => {
  document.body.innerHTML = ''
  delete window.__velmora
  kitCore.conversations.replaceAll([])
  vi.clearAllMocks()
  vi.restoreAllMocks()
})

describe('desktop notifications', () => {
  it('shows a message in the background with sender and preview, and withdraws it once read', async () => {
    const { wrapper } = await mountAt('/Main/Setting')
    await arrive({ targetId: 'u2', senderUserId: 'u2', content: { content: 'hello' } })
    expect(shell.notify).toHaveBeenCalledExactlyOnceWith({ tag: '1:u2', title: 'Ann', body: 'hello' })

    kitCore.conversations.markRead({ conversationType: 1, targetId: 'u2' })
    expect(shell.withdrawNotification).toHaveBeenCalledExactlyOnceWith('1:u2')
    wrapper.unmount()
  })

  it('keeps a muted group silent except for a mention, and leaves the text out when previews are off', async () => {
    saveNotificationSettings('u1', { isEnabled: true, showPreview: false })
    const { wrapper } = await mountAt('/Main/Setting')
    await arrive({ conversationType: 3, targetId: 'g1', senderUserId: 'u2', content: { content: 'chatter' } })
    expect(shell.notify).not.toHaveBeenCalled()

    await arrive({ conversationType: 3, targetId: 'g1', senderUserId: 'u2', content: mentionOfEveryone })
    expect(shell.notify).toHaveBeenCalledExactlyOnceWith({ tag: '3:g1', title: 'Ann (Team)', body: '[有人@我] 发来一条新消息' })
    wrapper.unmount()
  })

  it('shows nothing once the user turned notifications off, nor for messages that do not count', async () => {
    const { wrapper } = await mountAt('/Main/Setting')
    await arrive({ targetId: 'u2', senderUserId: 'u2', isCounted: false })
    saveNotificationSettings('u1', { isEnabled: false, showPreview: true })
    await arrive({ targetId: 'u2', senderUserId: 'u2' })
    expect(shell.notify).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it('opens the conversation of a clicked notification, and withdraws what is left when the user signs out', async () => {
    const { wrapper, router } = await mountAt('/Main/Setting')
    await arrive({ targetId: 'u2', senderUserId: 'u2' })
    window.dispatchEvent(new CustomEvent(NOTIFICATION_ACTIVATED_EVENT, { detail: { tag: '1:u2' } }))
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/Main/Message?from=notification&conversationType=1&targetId=u2')

    await router.push('/')
    await flushPromises()
    expect(shell.withdrawNotification).toHaveBeenCalledWith('1:u2')
    wrapper.unmount()
  })
})
