import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { GroupMember } from '../../group/groupRecords'
import MentionPicker from '../MentionPicker.vue'
import type { MentionComposer } from '../mention'

vi.mock('element-plus', async (original) => ({
  ...(await original<typeof import('element-plus')>()),
  ElMessage: { success: vi.fn(), warning: vi.fn(), error: vi.fn() },
}))

const member = (id: string, nickname: string, portraitUri = ''): GroupMember => ({ role: 1, groupNickname: '', user: { id, nickname, portraitUri } })
const members = [member('u1001', '林书瑶', 'http://img/1.png'), member('u1002', '周子航'), member('u1003', '陈嘉怡')]

function fakeComposer(mentionAtPosition: number): MentionComposer {
  return { mentionAtPosition, insertTextAtCursor: vi.fn(), setMentionedInfo: vi.fn() }
}

async function openPicker(options: { isMaster?: boolean; isGroup?: boolean; composer?: MentionComposer } = {}) {
  const composer = options.composer ?? fakeComposer(3)
  const wrapper = mount(MentionPicker, {
    props: { isGroup: options.isGroup ?? true, isMaster: options.isMaster ?? false, members, composer },
    global: { plugins: [ElementPlus] },
    attachTo: document.body,
  })
  wrapper.vm.open()
  await flushPromises()
  return { wrapper, composer }
}

const rows = () => [...document.querySelectorAll<HTMLElement>('[data-member-id]')].map((row) => row.dataset.memberId)
const click = async (selector: string) => {
  document.querySelector<HTMLElement>(selector)?.click()
  await flushPromises()
}
const searchField = () => document.querySelector<HTMLInputElement>('[data-test="mention-search"]') as HTMLInputElement
async function key(name: string) {
  searchField().dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }))
  await flushPromises()
}
async function search(text: string) {
  searchField().value = text
  searchField().dispatchEvent(new Event('input'))
  await flushPromises()
}

beforeEach(() => {
  vi.clearAllMocks()
})

afterEach(() => {
  document.body.innerHTML = ''
})

describe('mention picker', () => {
  it('mentions the ticked members in ticking order, replacing the typed @', async () => {
    const { wrapper, composer } = await openPicker()
    expect(rows()).toEqual(['u1001', 'u1002', 'u1003'])
    expect(document.querySelector('[data-test="mention-everyone"]')).toBeNull()
    expect(document.querySelector('[data-test="mention-footer"]')).toBeNull()
    await click('[data-member-id="u1003"]')
    await click('[data-member-id="u1001"]')
    expect(document.querySelector('[data-test="mention-footer"]')?.textContent).toContain('已选择 2人')
    await click('[data-test="mention-confirm"]')
    expect(composer.insertTextAtCursor).toHaveBeenCalledWith('@陈嘉怡 @林书瑶 ', true)
    expect(composer.setMentionedInfo).toHaveBeenCalledWith({ type: 2, userIdList: ['u1003', 'u1001'], mentionedContent: '@陈嘉怡 @林书瑶' })
    expect(ElMessage.success).toHaveBeenCalledWith('智能替换@指定成员')
    expect(rows()).toEqual([])
    wrapper.vm.open()
    await flushPromises()
    expect(document.querySelector('[data-test="mention-footer"]')).toBeNull()
    wrapper.unmount()
  })

  it('lets the owner mention everyone at once; without a waiting @ it adds by hand', async () => {
    const { wrapper, composer } = await openPicker({ isMaster: true, composer: fakeComposer(-1) })
    await click('[data-member-id="u1002"]')
    await click('[data-test="mention-everyone"]')
    expect(composer.insertTextAtCursor).toHaveBeenCalledWith('@所有人 ', false)
    expect(composer.setMentionedInfo).toHaveBeenCalledWith({ type: 1, userIdList: [], mentionedContent: '@所有人' })
    expect(ElMessage.success).toHaveBeenCalledWith('手动添加@所有人')
    wrapper.unmount()
  })

  it('searches by name or id; a member ticked twice is unticked, and confirming nothing inserts nothing', async () => {
    const { wrapper, composer } = await openPicker()
    await search('U1002')
    expect(rows()).toEqual(['u1002'])
    await click('[data-member-id="u1002"]')
    await click('[data-member-id="u1002"]')
    expect(document.querySelector('[data-test="mention-footer"]')).toBeNull()
    await key('Enter')
    expect(composer.insertTextAtCursor).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it('moves with Up and Down, ticks with Enter, confirms with Enter, and closes on Escape', async () => {
    const { wrapper, composer } = await openPicker({ isMaster: true })
    await key('ArrowDown')
    expect(searchField().getAttribute('aria-activedescendant')).toBe('mention-everyone')
    await key('ArrowDown')
    await key('ArrowDown')
    await key('Enter')
    await key('ArrowUp')
    await key('Enter')
    expect(document.querySelectorAll('[aria-selected="true"]')).toHaveLength(2)
    await key('Enter')
    expect(composer.setMentionedInfo).toHaveBeenCalledWith({ type: 2, userIdList: ['u1002', 'u1001'], mentionedContent: '@周子航 @林书瑶' })

    wrapper.vm.open()
    await flushPromises()
    await key('ArrowDown')
    await key('ArrowDown')
    await key('Enter')
    await key('Escape')
    expect(composer.insertTextAtCursor).toHaveBeenCalledTimes(1)
    wrapper.vm.open()
    await flushPromises()
    expect(document.querySelectorAll('[aria-selected="true"]')).toHaveLength(0)
    wrapper.unmount()
  })

  it('only warns in a private conversation', async () => {
    const { wrapper } = await openPicker({ isGroup: false })
    expect(ElMessage.warning).toHaveBeenCalledWith('只有群聊才能使用@功能')
    expect(rows()).toEqual([])
    wrapper.unmount()
  })
})
