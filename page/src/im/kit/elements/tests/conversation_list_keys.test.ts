import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import * as RongIMLib from '../../../lib'
import { kitCore } from '../../core'
import { startKit } from '../../tests/kit_fixture'
import { defineCustomElements } from '..'
import { focused, press, tabStops } from './element_page'


// The elements draw the one kit core of the page: it starts once for the file.
afterEach(() => document.body.replaceChildren())
afterAll(() => RongIMLib.resetForTests())

beforeAll(async () => {
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
  defineCustomElements()
  await startKit(kitCore)
})

describe('<conversation-list> from the keyboard', () => {
  async function mountList() {
    const list = document.createElement('conversation-list')
    document.body.append(list)
    await vi.waitFor(() => expect(list.querySelectorAll('.vk-conv-row')).toHaveLength(2))
    return list
  }

  it('has one row in the tab order, moves with the arrows and opens a row with Enter', async () => {
    const list = await mountList()
    const rows = [...list.querySelectorAll<HTMLElement>('.vk-conv-row')]
    expect(list.querySelector('[role="listbox"]')?.getAttribute('aria-label')).toBe('会话列表')
    expect(rows.map((row) => row.getAttribute('role'))).toEqual(['option', 'option'])
    expect(tabStops(list, '.vk-conv-row')).toEqual([rows[0]])

    rows[0].focus()
    press(rows[0], 'ArrowDown')
    expect(focused()).toBe(rows[1])
    expect(tabStops(list, '.vk-conv-row')).toEqual([rows[1]])
    press(rows[1], 'ArrowDown')
    expect(focused()).toBe(rows[1])

    press(rows[1], 'Enter')
    await vi.waitFor(() => expect(kitCore.currentConversation?.targetId).toBe(rows[1].dataset.targetId))
    // Opening redraws the row; the focus stays on it.
    await vi.waitFor(() => expect(list.querySelector('.vk-conv-row.is-open')).not.toBeNull())
    const open = list.querySelector<HTMLElement>('.vk-conv-row.is-open')!
    expect(open.getAttribute('aria-selected')).toBe('true')
    expect(focused()).toBe(open)
  })

  it.each([
    ['Shift+F10', 'F10', { shiftKey: true }],
    ['the menu key', 'ContextMenu', {}],
  ])('opens the row menu with %s, moves in it, and Escape gives the focus back', async (_name, key, init) => {
    const list = await mountList()
    const row = list.querySelector<HTMLElement>('.vk-conv-row')!
    row.focus()
    press(row, key, init)
    const items = [...document.querySelectorAll<HTMLElement>('.vk-menu [role="menuitem"]')]
    expect(items.map((item) => item.textContent)).toEqual(['置顶会话', '消息免打扰', '删除会话'])
    expect(focused()).toBe(items[0])
    press(items[0], 'ArrowDown')
    expect(focused()).toBe(items[1])
    press(items[1], 'End')
    expect(focused()).toBe(items[2])
    press(items[2], 'Escape')
    expect(document.querySelector('.vk-menu')).toBeNull()
    expect(focused()).toBe(row)
  })
})

