import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { kitCore } from '@/im/kit'
import type { ImResult, Message } from '@/im/lib'
import { conversation, message } from '@/im/lib/tests/fake_service'
import { i18n } from '@/lang'
import { invoke } from '@/platform/invoke'
import { envelope, fakeApi } from '@/testing/fakeNative'
import ConversationSearch from '../ConversationSearch.vue'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))

type SearchAnswer = ImResult<{ messages: Message[]; hasMore: boolean }>
const found = (messages: Message[], hasMore = false): SearchAnswer => ({ code: 0, msg: '', data: { messages, hasMore } })

function mountSearch() {
  return mount(ConversationSearch, { global: { plugins: [ElementPlus, i18n] }, attachTo: document.body })
}

const texts = (wrapper: ReturnType<typeof mountSearch>, test: string) => wrapper.findAll(`[data-test="${test}"]`).map((row) => row.text())

beforeEach(() => {
  i18n.global.locale.value = 'zh'
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.mocked(invoke).mockImplementation(
    fakeApi({
      '/friendship/all': () => envelope(200, [{ user: { id: 'u7', nickname: 'Teammate Tom' } }, { user: { id: 'u8', nickname: 'Zoe' } }]),
      '/user/favgroups': () => envelope(200, { list: [{ id: 'g9', name: 'TEAM lunch' }] }),
    }),
  )
  kitCore.conversations.replaceAll([conversation('team-chat'), conversation('other')])
})

afterEach(() => {
  document.body.innerHTML = ''
  kitCore.conversations.replaceAll([])
  vi.restoreAllMocks()
})

describe('conversation search', () => {
  it('finds conversations, contacts, groups and messages, and shows only the latest query’s messages', async () => {
    let answerFirst: (answer: SearchAnswer) => void = () => {}
    const search = vi
      .spyOn(kitCore, 'searchMessages')
      .mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce(found([message({ messageUId: 'x1', content: { content: 'the team meets at 9' } })], true))
    const wrapper = mountSearch()
    expect(wrapper.get('input[data-test="conversation-search"]').attributes('placeholder')).toBe('搜索')

    await wrapper.get('input[data-test="conversation-search"]').setValue('tea')
    await vi.waitFor(() => expect(search).toHaveBeenCalledTimes(1))
    await wrapper.get('input[data-test="conversation-search"]').setValue('team')
    await vi.waitFor(() => expect(texts(wrapper, 'search-message')).toHaveLength(1))
    answerFirst(found([message({ messageUId: 'stale', content: { content: 'tea time' } })]))
    await flushPromises()

    expect(search).toHaveBeenLastCalledWith({ keyword: 'team', before: undefined, count: 20 })
    expect(texts(wrapper, 'search-conversation')).toEqual(['team-chat'])
    expect(texts(wrapper, 'search-contact')).toEqual(['Teammate Tom'])
    expect(texts(wrapper, 'search-group')).toEqual(['TEAM lunch'])
    expect(texts(wrapper, 'search-message')[0]).toContain('the team meets at 9')
    expect(wrapper.findAll('[data-test="search-message"] mark').map((m) => m.text())).toEqual(['team'])
    expect(wrapper.find('[data-test="search-more"]').exists()).toBe(true)
  })

  it('opens a found message at its place, a contact in its conversation, and closes the results', async () => {
    const hit = message({ messageUId: 'x1', targetId: 'other', content: { content: 'keyword here' } })
    vi.spyOn(kitCore, 'searchMessages').mockResolvedValue(found([hit]))
    const openAt = vi.spyOn(kitCore, 'openAtMessage').mockResolvedValue(true)
    const select = vi.spyOn(kitCore, 'selectConversation').mockResolvedValue({ code: 0, msg: '', data: conversation('u8') })
    const wrapper = mountSearch()

    await wrapper.get('input[data-test="conversation-search"]').setValue('keyword')
    await vi.waitFor(() => expect(texts(wrapper, 'search-message')).toHaveLength(1))
    await wrapper.get('[data-test="search-message"]').trigger('click')
    // The kit gets the message itself, not a reactive proxy (its display hooks clone the content).
    expect(openAt.mock.calls[0][0]).toBe(hit)
    expect(wrapper.find('[data-test="search-results"]').exists()).toBe(false)

    await wrapper.get('input[data-test="conversation-search"]').setValue('zoe')
    await vi.waitFor(() => expect(texts(wrapper, 'search-contact')).toEqual(['Zoe']))
    await wrapper.get('[data-test="search-contact"]').trigger('click')
    expect(select).toHaveBeenCalledWith({ conversationType: 1, targetId: 'u8' })
  })

  it('says so when nothing matches or the search fails', async () => {
    vi.spyOn(kitCore, 'searchMessages').mockResolvedValue({ code: 30001, msg: 'not connected' })
    const wrapper = mountSearch()
    await wrapper.get('input[data-test="conversation-search"]').setValue('qqq')
    await vi.waitFor(() => expect(wrapper.text()).toContain('搜索失败，请稍后重试'))
    expect(wrapper.find('[data-test="search-empty"]').exists()).toBe(true)
  })
})
