import { describe, expect, it } from 'vitest'
import { conversation, message } from '../../lib/tests/fake_service'
import { ConversationStore } from '../conversation_store'

const notOpen = { isBeingRead: false, userId: 'u1' }

describe('ConversationStore', () => {
  it('lists pinned conversations first, then the latest activity first, and moves one up on a new message', () => {
    const store = new ConversationStore(() => false)
    store.replaceAll([
      conversation('a', { operationTime: 30 }),
      conversation('b', { operationTime: 10, isTop: true }),
      conversation('c', { operationTime: 20 }),
    ])
    expect(store.list().map((c) => c.targetId)).toEqual(['b', 'a', 'c'])
    store.applyMessage(message({ targetId: 'c', messageUId: 'x', messageId: 5, sentTime: 40 }), notOpen)
    expect(store.list().map((c) => c.targetId)).toEqual(['b', 'c', 'a'])
  })

  it.each([
    ['a received counted message', {}, notOpen, 1],
    ['an own message', { messageDirection: 1, senderUserId: 'u1' }, notOpen, 0],
    ['a message in the conversation being read', {}, { isBeingRead: true, userId: 'u1' }, 0],
    ['a message not counted', { isCounted: false }, notOpen, 0],
  ])('unread count after %s', (_case, overrides, context, expected) => {
    const store = new ConversationStore(() => false)
    store.replaceAll([conversation('u2')])
    store.applyMessage(message({ targetId: 'u2', ...overrides }), context)
    expect(store.get({ conversationType: 1, targetId: 'u2' })?.unreadMessageCount).toBe(expected)
  })

  it('counts a message seen again after a resync only once', () => {
    const store = new ConversationStore(() => false)
    const first = message({ targetId: 'u2', messageUId: 'a', messageId: 7 })
    store.applyMessage(first, notOpen)
    store.applyMessage(message({ targetId: 'u2', messageUId: 'older', messageId: 6 }), notOpen)
    store.applyMessage(first, notOpen)
    const stored = store.get(first)
    expect(stored?.unreadMessageCount).toBe(1)
    expect(stored?.latestMessage?.messageUId).toBe('a')
  })

  it('marks a mention of the user or of everyone, and clears it with the unread count', () => {
    const store = new ConversationStore(() => false)
    store.applyMessage(
      message({ conversationType: 3, targetId: 'g', content: { content: '@me', mentionedInfo: { type: 2, userIdList: ['u1'] } } }),
      notOpen,
    )
    store.applyMessage(message({ conversationType: 3, targetId: 'h', content: { mentionedInfo: { type: 1, userIdList: [] } } }), notOpen)
    expect(store.get({ conversationType: 3, targetId: 'g' })?.hasMentioned).toBe(true)
    expect(store.get({ conversationType: 3, targetId: 'h' })?.hasMentioned).toBe(true)
    store.markRead({ conversationType: 3, targetId: 'g' })
    expect(store.get({ conversationType: 3, targetId: 'g' })).toMatchObject({ unreadMessageCount: 0, hasMentioned: false })
  })

  it('replaces the latest message by its recalled form, and hides what the filter rejects', () => {
    const store = new ConversationStore((c) => c.targetId.startsWith('__'))
    const latest = message({ targetId: 'u2', messageUId: 'r' })
    store.replaceAll([conversation('u2', { latestMessage: latest }), conversation('__sys__')])
    store.applyRecall({ ...latest, isRecalled: true, content: { originalMessageType: 'RC:TxtMsg', recallTime: 5 } })
    expect(store.get(latest)?.latestMessage?.isRecalled).toBe(true)
    expect(store.list().map((c) => c.targetId)).toEqual(['u2'])
  })

  it('lets a stored message replace an own send still on its way', () => {
    const store = new ConversationStore(() => false)
    store.replaceAll([conversation('u2')])
    store.applyOutgoing(message({ targetId: 'u2', messageUId: '', messageId: Number.MAX_SAFE_INTEGER, messageDirection: 1 }))
    store.applyMessage(message({ targetId: 'u2', messageUId: 'in', messageId: 9 }), notOpen)
    expect(store.get({ conversationType: 1, targetId: 'u2' })).toMatchObject({ unreadMessageCount: 1, latestMessage: { messageUId: 'in' } })
  })
})
