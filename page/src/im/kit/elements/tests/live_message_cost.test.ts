// The cost of a live message in the open list, counted in rows made and item places
// computed: it must not grow with the length of the history. Its own file, because the kit
// core is set up once per module.
import { describe, expect, it, vi } from 'vitest'
import { conversation, message } from '../../../lib/tests/fake_service'
import { kitCore } from '../../core'
import { startKit } from '../../tests/kit_fixture'
import type { MessageListElement } from '..'
import { nextFrame, useElementPage } from './element_page'

useElementPage()

describe('<message-list> live message cost', () => {
  it('does the same work for a live message at the end of 100 and of 10,000 messages: one row made, one item placed', async () => {
    const sizes = { small: 100, large: 10_000 }
    const histories = new Map(
      Object.entries(sizes).map(([targetId, count]) => [
        targetId,
        Array.from({ length: count }, (_, i) => message({ targetId, messageUId: `${targetId}-${i + 1}`, messageId: i + 1, sentTime: (i + 1) * 1000 })),
      ]),
    )
    const { service } = await startKit(kitCore)
    // Each size a conversation of its own, its whole history served in one page.
    service.extraOps.getConversation = (args) => ({ conversation: conversation(String(args.targetId)) })
    service.extraOps.getHistory = (args) => ({ messages: histories.get(String(args.targetId)) ?? [], hasMore: false })
    const list = document.createElement('message-list') as MessageListElement
    document.body.append(list)
    const work: Record<string, { rowsMade: number; placed: number }> = {}
    for (const [targetId, count] of Object.entries(sizes)) {
      expect((await kitCore.selectConversation({ conversationType: 1, targetId })).code).toBe(0)
      await vi.waitFor(() => expect(kitCore.history({ conversationType: 1, targetId })?.items()).toHaveLength(count))
      await nextFrame()
      const before = list.work
      service.addMessage({ targetId, messageUId: `${targetId}-live`, messageId: count + 1, sentTime: (count + 1) * 1000 })
      // The list follows the history's announcement at once; its frame draws and measures.
      await vi.waitFor(() => expect(kitCore.history({ conversationType: 1, targetId })?.items().at(-1)?.key).toBe(`u:${targetId}-live`))
      await nextFrame()
      work[targetId] = { rowsMade: list.work.rowsMade - before.rowsMade, placed: list.work.placed - before.placed }
    }
    expect(work).toEqual({ small: { rowsMade: 1, placed: 1 }, large: { rowsMade: 1, placed: 1 } })
  })
})
