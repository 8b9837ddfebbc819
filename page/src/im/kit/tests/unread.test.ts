import { describe, expect, it } from 'vitest'
import { conversation } from '../../lib/tests/fake_service'
import { unreadTotal } from '../unread'

describe('unreadTotal', () => {
  it.each([
    ['no conversations', [], 0],
    ['counts summed over conversations', [conversation('a', { unreadMessageCount: 2 }), conversation('b', { unreadMessageCount: 5 })], 7],
    [
      'a muted conversation adds nothing, also with a mention',
      [conversation('a', { unreadMessageCount: 2 }), conversation('g', { unreadMessageCount: 9, isDoNotDisturb: true, hasMentioned: true })],
      2,
    ],
    ['a private and a group conversation with the same target id both count', [conversation('x', { unreadMessageCount: 1 }), conversation('x', { conversationType: 3, unreadMessageCount: 1 })], 2],
    [
      'counts a service could never send (negative, fractional, NaN) add nothing',
      [conversation('a', { unreadMessageCount: -3 }), conversation('b', { unreadMessageCount: 1.5 }), conversation('c', { unreadMessageCount: Number.NaN }), conversation('d', { unreadMessageCount: 4 })],
      4,
    ],
  ])('%s', (_case, conversations, expected) => {
    expect(unreadTotal(conversations)).toBe(expected)
  })
})
