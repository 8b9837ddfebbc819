import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, type VueWrapper } from '@vue/test-utils'
import { kitCore } from '@/im/kit'
import { conversation } from '@/im/lib/tests/fake_service'
import { invoke } from '@/platform/invoke'
import { envelope, fakeApi } from '@/testing/fakeNative'
import { mountAt } from '@/testing/mountApp'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
// The layout is under test, not the conversation screen inside it.
vi.mock('@/views/Message.vue', () => ({ default: { render: () => null } }))

function serveUser(result: unknown) {
  vi.mocked(invoke).mockImplementation(fakeApi({ '/user/u1': () => envelope(200, result) }))
}

async function activeEntries(wrapper: VueWrapper): Promise<string[]> {
  await flushPromises()
  return wrapper.findAll('.nav-entry.active').map((entry) => entry.attributes('data-test') ?? '')
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1')
  vi.spyOn(console, 'debug').mockImplementation(() => {})
})

afterEach(() => {
  document.body.innerHTML = ''
  delete window.__velmora
  kitCore.conversations.replaceAll([])
})

describe('main layout', () => {
  it('shows the user avatar, or the default one without portraitUri', async () => {
    serveUser({ portraitUri: 'http://img.test/me.png' })
    const { wrapper } = await mountAt('/Main/Message')
    await flushPromises()
    expect(wrapper.get('[data-test="nav-avatar"]').attributes('src')).toBe('http://img.test/me.png')
    wrapper.unmount()

    serveUser({ nickname: 'no picture' })
    const second = await mountAt('/Main/Message')
    await flushPromises()
    expect(second.wrapper.get('[data-test="nav-avatar"]').attributes('src')).toContain('ic_avatar')
  })

  it('moves the highlight with the path: query ignored, demo screens highlight nothing', async () => {
    serveUser({})
    // A reload at /Main/Setting still highlights messages until the path changes.
    const { wrapper, router } = await mountAt('/Main/Setting')
    expect(await activeEntries(wrapper)).toEqual(['nav-Message'])

    await router.push('/Main/Setting?x=1')
    await router.push('/Main/Friend')
    expect(await activeEntries(wrapper)).toEqual(['nav-Friend'])
    await router.push('/Main/WeChatDemo')
    expect(await activeEntries(wrapper)).toEqual([])
    await router.push({ path: '/Main/Message', query: { from: 'friend', targetId: 'u2', conversationType: '1' } })
    expect(await activeEntries(wrapper)).toEqual(['nav-Message'])
    await router.push('/Main/Setting')
    expect(await activeEntries(wrapper)).toEqual(['nav-Setting'])
    expect(wrapper.get('[data-test="nav-Setting"] img').attributes('src')).toContain('roomImg1')
  })

  it('puts the unread total of unmuted conversations in the title and on the Messages entry, and 0 once signed out', async () => {
    serveUser({})
    const setUnreadCount = vi.fn()
    window.__velmora = { invoke: vi.fn(), setUnreadCount }
    const { wrapper, router } = await mountAt('/Main/Friend')
    expect(wrapper.find('[data-test="nav-unread"]').exists()).toBe(false)

    kitCore.conversations.replaceAll([
      conversation('u2', { unreadMessageCount: 3 }),
      conversation('g1', { conversationType: 3, unreadMessageCount: 150 }),
      conversation('g2', { conversationType: 3, unreadMessageCount: 4, isDoNotDisturb: true }),
    ])
    await flushPromises()
    expect(setUnreadCount).toHaveBeenLastCalledWith(153)
    expect(wrapper.get('[data-test="nav-Message"] [data-test="nav-unread"]').text()).toBe('99+')

    kitCore.conversations.markRead({ conversationType: 3, targetId: 'g1' })
    await flushPromises()
    expect(setUnreadCount).toHaveBeenLastCalledWith(3)
    expect(wrapper.get('[data-test="nav-unread"]').text()).toBe('3')

    await router.push('/')
    await flushPromises()
    expect(setUnreadCount).toHaveBeenLastCalledWith(0)
  })

  it('writes the count into the document title outside the native window', async () => {
    serveUser({})
    kitCore.conversations.replaceAll([conversation('u2', { unreadMessageCount: 2 })])
    const { wrapper } = await mountAt('/Main/Friend')
    await flushPromises()
    expect(document.title).toMatch(/^\(2\) /)
    wrapper.unmount()
    expect(document.title).not.toMatch(/^\(/)
  })
})
