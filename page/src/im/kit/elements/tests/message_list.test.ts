import { describe, expect, it, vi } from 'vitest'
import { message } from '../../../lib/tests/fake_service'
import { kitCore } from '../../core'
import { startKit } from '../../tests/kit_fixture'
import { nextFrame, useElementPage } from './element_page'

const U2 = { conversationType: 1, targetId: 'u2' }
const drawn = (list: Element) => [...list.querySelectorAll<HTMLElement>('[data-key]')]

useElementPage()

describe('<message-list>', () => {
  it('leaves drawn messages alone on news elsewhere, and closes the conversation when it leaves the page', async () => {
    const history = [1, 2, 3].map((id) => message({ messageUId: `h${id}`, messageId: id, sentTime: id * 1000 }))
    const { service } = await startKit(kitCore, history)
    const list = document.createElement('message-list')
    document.body.append(list)
    await kitCore.selectConversation(U2)
    await vi.waitFor(() => expect(drawn(list).map((node) => node.dataset.messageUid)).toEqual(['h1', 'h2', 'h3']))
    const before = drawn(list)

    service.addMessage({ targetId: 'u3' })
    await nextFrame()
    await nextFrame()
    expect(drawn(list).every((node, i) => node === before[i])).toBe(true)

    list.remove()
    expect(kitCore.currentConversation).toBeNull()
    service.addMessage({ targetId: 'u2' })
    expect(kitCore.conversations.get(U2)?.unreadMessageCount).toBe(1)
  })
})
