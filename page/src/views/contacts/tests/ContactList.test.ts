import { flushPromises, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { invoke } from '@/platform/invoke'
import { apiRequestOf, envelope, fakeApi } from '@/testing/fakeNative'
import { mountAt } from '@/testing/mountApp'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
vi.mock('@/views/Message.vue', () => ({ default: { render: () => null } }))

const friends = [
  { user: { id: 'u1002', nickname: '周子航', portraitUri: '' } },
  { user: { id: 'u1004', nickname: 'Mateo Ferrand', portraitUri: 'http://img/m.png' } },
  { user: { id: 'u1005', nickname: '许安然', portraitUri: '' } },
]

function serve(routes: Record<string, unknown>) {
  vi.mocked(invoke).mockImplementation(
    fakeApi({
      '/user/u1001': () => envelope(200, {}),
      ...Object.fromEntries(Object.entries(routes).map(([path, result]) => [path, () => envelope(200, result)])),
    }),
  )
}

const labels = (wrapper: VueWrapper) => wrapper.findAll('[role="option"]').map((row) => row.text())
const chosenLabel = (wrapper: VueWrapper) => wrapper.get('[data-test="contact-chosen"] .contact-card-label').text()

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1001')
  vi.spyOn(console, 'debug').mockImplementation(() => {})
})

afterEach(() => {
  document.body.innerHTML = ''
})

describe('friend list', () => {
  it('lists the friends, chooses the first, searches, and opens a private chat', async () => {
    serve({ '/friendship/all': friends })
    const { wrapper, router } = await mountAt('/Main/Friend')
    await flushPromises()
    expect(labels(wrapper)).toEqual(['周子航', 'Mateo Ferrand', '许安然'])
    expect(chosenLabel(wrapper)).toBe('周子航')
    expect(wrapper.get('[data-test="contact-search"] input').attributes('placeholder')).toBe('会员昵称')

    await wrapper.findAll('[role="option"]')[2].trigger('click')
    await wrapper.get('[data-test="contact-search"] input').setValue('mateo')
    expect(labels(wrapper)).toEqual([])
    expect(chosenLabel(wrapper)).toBe('许安然')
    await wrapper.get('[data-test="contact-search"] input').setValue('')

    await wrapper.get('[data-test="contact-send"]').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/Main/Message')
    expect(router.currentRoute.value.query).toEqual({ from: 'friend', targetId: 'u1005', conversationType: '1' })
    wrapper.unmount()
  })

  it('moves the choice and the focus with the arrow keys, and Enter opens the chat', async () => {
    serve({ '/friendship/all': friends })
    const { wrapper, router } = await mountAt('/Main/Friend')
    await flushPromises()
    const list = wrapper.get('[role="listbox"]')
    await list.trigger('keydown', { key: 'ArrowDown' })
    await list.trigger('keydown', { key: 'ArrowDown' })
    await list.trigger('keydown', { key: 'ArrowDown' })
    await flushPromises()
    expect(chosenLabel(wrapper)).toBe('许安然')
    expect(document.activeElement?.getAttribute('data-id')).toBe('u1005')
    expect(wrapper.findAll('[aria-selected="true"]').map((row) => row.text())).toEqual(['许安然'])
    await list.trigger('keydown', { key: 'Home' })
    await list.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(router.currentRoute.value.query.targetId).toBe('u1002')
    wrapper.unmount()
  })

  it('stays empty with nothing chosen when the request fails', async () => {
    vi.mocked(invoke).mockImplementation(fakeApi({ '/user/u1001': () => envelope(200, {}), '/friendship/all': () => envelope(500) }))
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { wrapper } = await mountAt('/Main/Friend')
    await flushPromises()
    expect(labels(wrapper)).toEqual([])
    expect(wrapper.get('[data-test="contact-send"]').attributes('disabled')).toBeDefined()
    wrapper.unmount()
  })
})

describe('group list', () => {
  it('asks for every group at once and opens the chosen group', async () => {
    serve({ '/user/favgroups': { list: [{ id: 'g2001', name: '产品周会', portraitUri: '' }] } })
    const { wrapper, router } = await mountAt('/Main/Group')
    await flushPromises()
    const urls = vi.mocked(invoke).mock.calls.map(([, args]) => apiRequestOf(args).url)
    expect(urls.find((url) => url.includes('/user/favgroups'))).toMatch(/\/user\/favgroups\?offset=0&limit=65000$/)
    expect(labels(wrapper)).toEqual(['产品周会'])
    expect(wrapper.get('[data-test="contact-search"] input').attributes('placeholder')).toBe('群昵称')
    await wrapper.get('[data-test="contact-send"]').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.query).toEqual({ from: 'group', targetId: 'g2001', conversationType: '3' })
    wrapper.unmount()
  })
})
