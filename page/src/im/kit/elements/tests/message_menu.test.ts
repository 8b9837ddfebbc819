import { describe, expect, it, vi } from 'vitest'
import type { Message } from '../../../lib'
import { message } from '../../../lib/tests/fake_service'
import type { KitCore } from '../../core'
import type { HistoryItem, SendState } from '../../history_store'
import { DisabledMessageContextMenu, messageMenu, type MessageMenuConfig } from '../message_menu'

const NOW = 1_000_000
const core = { userId: 'u1', emit: vi.fn() } as unknown as KitCore
const forwardList = { callback: () => [] }

function item(overrides: Partial<Message>, state: SendState = 'sent'): HistoryItem {
  const m = message({ sentTime: NOW - 1000, ...overrides })
  return { key: m.messageUId, message: m, state, displayContent: m.content }
}

const own = { messageDirection: 1, senderUserId: 'u1' }

function labels(entry: HistoryItem, config: Partial<MessageMenuConfig> = {}): string[] {
  const full: MessageMenuConfig = { customMenu: [], disableMenu: [], forwardList, ...config }
  return messageMenu(entry, core, full, () => {}, NOW).map((e) => e.label)
}

describe('messageMenu', () => {
  it.each([
    ["another's text", item({}), ['复制', '删除', '转发', '引用']],
    ['an own text within the recall period', item(own), ['复制', '撤回', '删除', '转发', '引用']],
    ['an own text past the recall period', item({ ...own, sentTime: NOW - 120_000 }), ['复制', '删除', '转发', '引用']],
    ['an own send on its way', item(own, 'sending'), []],
    ['an own send that failed', item(own, 'failed'), ['删除']],
    ['a recalled message', item({ isRecalled: true, content: {} }), ['删除']],
    ['a group notice', item({ messageType: 'ST:GrpNtf', content: {} }), ['删除', '引用']],
    ['a file', item({ messageType: 'RC:FileMsg', content: { name: 'a' } }), ['删除', '转发', '引用']],
  ])('offers the kit items for %s', (_case, entry, expected) => {
    expect(labels(entry)).toEqual(expected)
  })

  it('leaves out what the page disabled and forwarding without a provider, and adds the page items last', () => {
    const customMenu = [
      { name: () => '收藏', callback: () => {} },
      { name: () => '', callback: () => {} },
      {
        name: () => {
          throw new Error('broken item')
        },
        callback: () => {},
      },
    ]
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const disableMenu = [DisabledMessageContextMenu.Reference, DisabledMessageContextMenu.Copy]
    expect(labels(item(own), { disableMenu, customMenu, forwardList: null })).toEqual(['撤回', '删除', '收藏'])
  })
})
