import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import * as RongIMLib from '../../../lib'
import { message } from '../../../lib/tests/fake_service'
import { kitCore } from '../../core'
import { startKit } from '../../tests/kit_fixture'
import { defineCustomElements } from '..'
import { focused, press, tabStops } from './element_page'


// The elements draw the one kit core of the page: it starts once for the file.
afterEach(() => document.body.replaceChildren())
afterAll(() => RongIMLib.resetForTests())

const history = [1, 2, 3].map((id) => message({ messageUId: `h${id}`, messageId: id, sentTime: id * 1000, content: { content: `text ${id}` } }))
let service: Awaited<ReturnType<typeof startKit>>['service']

beforeAll(async () => {
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
  defineCustomElements()
  service = (await startKit(kitCore, history)).service
})

describe('<message-list> from the keyboard and for screen readers', () => {
  async function mountOpen() {
    const list = document.createElement('message-list')
    document.body.append(list)
    await kitCore.selectConversation({ conversationType: 1, targetId: 'u2' })
    await vi.waitFor(() => expect(list.querySelectorAll('[data-key]')).toHaveLength(3))
    return list
  }

  it('puts the newest message in the tab order and moves between messages with the arrows', async () => {
    const list = await mountOpen()
    const items = () => [...list.querySelectorAll<HTMLElement>('[data-key]')]
    expect(items().map((node) => node.getAttribute('role'))).toEqual(['article', 'article', 'article'])
    expect(tabStops(list, '[data-key]')).toEqual([items()[2]])
    items()[2].focus()
    press(items()[2], 'ArrowUp')
    expect(focused().dataset.messageUid).toBe('h2')
    press(focused(), 'Home')
    expect(focused().dataset.messageUid).toBe('h1')
    expect(tabStops(list, '[data-key]').map((node) => node.dataset.messageUid)).toEqual(['h1'])
    press(focused(), 'ContextMenu')
    expect(document.activeElement?.getAttribute('role')).toBe('menuitem')
  })

  it('announces a new message from the other side, politely, and not the own ones', async () => {
    const list = await mountOpen()
    const live = list.querySelector<HTMLElement>('[aria-live="polite"]')!
    expect(live.textContent).toBe('')
    service.addMessage({ sentTime: 10_000, content: { content: 'are you there?' } })
    await vi.waitFor(() => expect(live.textContent).toBe('u2：are you there?'))
    service.addMessage({ sentTime: 11_000, senderUserId: 'u1', messageDirection: 1, content: { content: 'mine' } })
    await vi.waitFor(() => expect(list.querySelectorAll('[data-key]')).toHaveLength(5))
    expect(live.textContent).toBe('u2：are you there?')
  })

  it('keeps exactly one tab stop, where the keyboard left it, as messages arrive', async () => {
    // The messages of the tests before are in the history too.
    const list = document.createElement('message-list')
    document.body.append(list)
    await kitCore.selectConversation({ conversationType: 1, targetId: 'u2' })
    await vi.waitFor(() => expect(list.querySelector('[data-message-uid="h1"]')).not.toBeNull())
    const stops = () => tabStops(list, '[data-key]').map((node) => node.dataset.messageUid)
    const count = list.querySelectorAll('[data-key]').length
    const newestBefore = list.querySelectorAll<HTMLElement>('[data-key]')[count - 1].dataset.messageUid
    service.addMessage({ messageUId: 'k1', sentTime: 20_000, content: { content: 'first' } })
    await vi.waitFor(() => expect(list.querySelectorAll('[data-key]')).toHaveLength(count + 1))
    expect(stops()).toEqual([newestBefore])
    const newest = list.querySelector<HTMLElement>('[data-message-uid="k1"]')!
    newest.focus()
    press(newest, 'Home')
    expect(stops()).toEqual(['h1'])
    service.addMessage({ messageUId: 'k2', sentTime: 21_000, content: { content: 'second' } })
    await vi.waitFor(() => expect(list.querySelectorAll('[data-key]')).toHaveLength(count + 2))
    expect(stops()).toEqual(['h1'])
  })
})
