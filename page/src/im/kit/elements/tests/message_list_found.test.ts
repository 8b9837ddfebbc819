import { describe, expect, it, vi } from 'vitest'
import { message } from '../../../lib/tests/fake_service'
import { kitCore } from '../../core'
import { startKit } from '../../tests/kit_fixture'
import { useElementPage } from './element_page'

useElementPage()

// The kit core is one per page: a file of its own gives this case a fresh one.
describe('<message-list> at a found message', () => {
  it('scrolls to the found message and marks it', async () => {
    const history = Array.from({ length: 400 }, (_, i) => message({ messageUId: `h${i + 1}`, messageId: i + 1, sentTime: (i + 1) * 1000 }))
    await startKit(kitCore, history)
    const list = document.createElement('message-list')
    document.body.append(list)

    expect(await kitCore.openAtMessage(history[29])).toBe(true)
    await vi.waitFor(() => expect(list.querySelector('.vk-msg-found')?.getAttribute('data-message-uid')).toBe('h30'))
  })
})
