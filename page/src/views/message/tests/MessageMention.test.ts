// The mention picker at the screen's boundary: the composer asks for it, and the screen
// hands the composer the text and the record through the composer's exposed API.
import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { CoreEvent, defineCustomElements, kitCore } from '@/im/kit'
import * as RongIMLib from '@/im/lib'
import { get } from '@/utils/request'
import Message from '../../Message.vue'

// The search above the list has tests of its own.
vi.mock('@/views/message/search/ConversationSearch.vue', () => ({ default: { render: () => null } }))

const composerApi = { mentionAtPosition: 4, insertTextAtCursor: vi.fn(), setMentionedInfo: vi.fn() }
const ComposerStub = defineComponent({
  emits: ['open-mention-dialog'],
  setup(_props, { emit, expose }) {
    expose(composerApi)
    return () => h('button', { class: 'composer-at', onClick: () => emit('open-mention-dialog') })
  },
})

vi.mock('vue-router', () => ({ useRoute: () => ({ query: {} }), useRouter: () => ({ replace: vi.fn() }) }))
vi.mock('@/utils/request', async (original) => ({ ...(await original<typeof import('@/utils/request')>()), get: vi.fn() }))
vi.mock('element-plus', async (original) => ({
  ...(await original<typeof import('element-plus')>()),
  ElMessage: { warning: vi.fn(), success: vi.fn(), error: vi.fn() },
}))
vi.mock('@/im/lib', async (original) => ({ ...(await original<typeof import('@/im/lib')>()), connect: vi.fn() }))

const user = (id: string, nickname: string) => ({ id, nickname, portraitUri: '' })
const members = [
  { role: 0, groupNickname: '', user: user('u1001', '林书瑶') },
  { role: 1, groupNickname: '', user: user('u1003', '陈嘉怡') },
  { role: 1, groupNickname: 'Mateo', user: user('u1004', 'Mateo Ferrand') },
]

beforeEach(() => {
  vi.clearAllMocks()
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1001')
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.mocked(RongIMLib.connect).mockResolvedValue({ code: 0, msg: '', data: { userId: 'u1001' } })
  vi.mocked(get).mockImplementation(async (url: string) =>
    url.endsWith('/members') ? { code: 200, result: members } : { code: 200, result: { id: 'g2001', name: '产品周会', creatorId: 'u1001', isMute: 0 } },
  )
  defineCustomElements()
})

async function mountInGroup() {
  const wrapper = mount(Message, {
    global: { plugins: [ElementPlus], stubs: { SimpleComposer: ComposerStub, CustomMessageEditor: ComposerStub } },
    attachTo: document.body,
  })
  await flushPromises()
  kitCore.emit(CoreEvent.SWITCH_CONVERSATION, { conversationType: 3, targetId: 'g2001', channelId: '' })
  await flushPromises()
  await wrapper.get('.composer-at').trigger('click')
  await flushPromises()
  return wrapper
}

const click = async (selector: string) => {
  document.querySelector<HTMLElement>(selector)?.click()
  await flushPromises()
}

describe('mention picker on the conversation screen', () => {
  it('hands the composer two members in ticking order, replacing the typed @', async () => {
    const wrapper = await mountInGroup()
    await click('[data-test="mention-picker"] [data-member-id="u1004"]')
    await click('[data-test="mention-picker"] [data-member-id="u1003"]')
    await click('[data-test="mention-confirm"]')
    expect(composerApi.insertTextAtCursor).toHaveBeenCalledWith('@Mateo @陈嘉怡 ', true)
    expect(composerApi.setMentionedInfo).toHaveBeenCalledWith({ type: 2, userIdList: ['u1004', 'u1003'], mentionedContent: '@Mateo @陈嘉怡' })
    wrapper.unmount()
    document.body.innerHTML = ''
  })

  it('lets the owner mention everyone', async () => {
    const wrapper = await mountInGroup()
    await click('[data-test="mention-everyone"]')
    expect(composerApi.setMentionedInfo).toHaveBeenCalledWith({ type: 1, userIdList: [], mentionedContent: '@所有人' })
    wrapper.unmount()
    document.body.innerHTML = ''
  })
})
