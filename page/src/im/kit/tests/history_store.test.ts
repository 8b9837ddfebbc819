import { describe, expect, it, vi } from 'vitest'
import type { Message } from '../../lib'
import { message } from '../../lib/tests/fake_service'
import { ConversationHistory } from '../history_store'

function history(prepare = vi.fn((m: Message, _origin?: string) => m.content as Record<string, unknown> | null)) {
  return { history: new ConversationHistory(prepare), prepare }
}

const ids = (h: ConversationHistory) => h.items().map((item) => item.message.messageUId || item.message.clientId)

describe('ConversationHistory', () => {
  it('keeps messages in messageId order across pages and pushes, each once', () => {
    const { history: h, prepare } = history()
    h.merge([message({ messageUId: 'c', messageId: 30 })], 'live')
    h.merge([message({ messageUId: 'a', messageId: 10 }), message({ messageUId: 'b', messageId: 20 }), message({ messageUId: 'c', messageId: 30 })], 'history')
    expect(ids(h)).toEqual(['a', 'b', 'c'])
    expect(h.oldestMessageId).toBe(10)
    // A resync brings the same messages again.
    expect(h.merge([message({ messageUId: 'b', messageId: 20 })], 'live')).toBe(0)
    expect(prepare).toHaveBeenCalledTimes(3)
    expect(prepare.mock.calls.map(([, origin]) => origin)).toEqual(['live', 'history', 'history'])
  })

  it('shows an own send at once and turns it into the stored message, whether the push or the answer comes first', () => {
    const { history: h } = history()
    const draft = message({ messageUId: '', messageId: Number.MAX_SAFE_INTEGER, clientId: 'c1', messageDirection: 1 })
    h.addOutgoing(draft)
    expect(h.items().map((i) => i.state)).toEqual(['sending'])
    const key = h.items()[0].key
    const stored = message({ messageUId: 's1', messageId: 5, clientId: 'c1', messageDirection: 1 })
    h.merge([stored], 'live')
    h.settleOutgoing('c1', stored)
    expect(h.items()).toHaveLength(1)
    expect(h.items()[0]).toMatchObject({ key, state: 'sent' })
  })

  it('marks a failed send and can drop it', () => {
    const { history: h } = history()
    h.addOutgoing(message({ messageUId: '', clientId: 'c2', messageDirection: 1 }))
    h.failOutgoing('c2')
    expect(h.items()[0].state).toBe('failed')
    h.dropOutgoing('c2')
    expect(h.items()).toEqual([])
  })

  it('replaces a recalled message in place and removes deleted ones', () => {
    const { history: h } = history()
    h.merge([message({ messageUId: 'a', messageId: 1 }), message({ messageUId: 'b', messageId: 2 })], 'history')
    h.recall(message({ messageUId: 'a', messageId: 1, isRecalled: true, content: { originalMessageType: 'RC:TxtMsg' } }))
    expect(h.items()[0].message.isRecalled).toBe(true)
    h.remove(['b'])
    expect(ids(h)).toEqual(['a'])
  })

  it('leaves out what the filter rejects and does not ask again for it', () => {
    const prepare = vi.fn((m: Message, _origin?: string) => (m.conversationType === 6 ? null : m.content))
    const { history: h } = history(prepare)
    const system = message({ messageUId: 's', conversationType: 6 })
    h.merge([system], 'live')
    h.merge([system], 'history')
    expect(h.items()).toEqual([])
    expect(prepare).toHaveBeenCalledOnce()
  })

  it('tells a reader from where items() changed since the revision it saw', () => {
    const { history: h } = history()
    h.merge([1, 2, 3, 4].map((id) => message({ messageUId: `p${id}`, messageId: id * 10 })), 'history')
    h.addOutgoing(message({ messageUId: '', clientId: 'c1', messageId: Number.MAX_SAFE_INTEGER, messageDirection: 1 }))
    const cases: [string, () => void, number][] = [
      ['a live message before the own send on its way', () => h.merge([message({ messageUId: 'p5', messageId: 50 })], 'live'), 4],
      ['the own send failing', () => h.failOutgoing('c1'), 5],
      ['an older message coming late', () => h.merge([message({ messageUId: 'p0', messageId: 5 })], 'live'), 0],
      ['a recall in the middle', () => h.recall(message({ messageUId: 'p2', messageId: 20, isRecalled: true })), 2],
      ['the own send stored', () => h.settleOutgoing('c1', message({ messageUId: 's1', clientId: 'c1', messageId: 60 })), 6],
      ['a delete', () => h.remove(['p3']), 3],
    ]
    for (const [what, change, expected] of cases) {
      const seen = [...h.items()]
      const revision = h.revision
      change()
      const from = h.changedFrom(revision)
      expect(from, what).toBe(expected)
      // The reader's view before `from` is still right; from there it takes the new items.
      expect([...seen.slice(0, from), ...h.items().slice(from)], what).toEqual(h.items())
      expect(h.changedFrom(h.revision), what).toBe(h.items().length)
    }
    // A reader left far behind starts over.
    const old = h.revision
    for (let id = 100; id < 200; id += 1) h.merge([message({ messageUId: `x${id}`, messageId: id * 10 })], 'live')
    expect(h.changedFrom(old)).toBe(0)
  })
})
