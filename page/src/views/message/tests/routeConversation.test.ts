import { describe, expect, it } from 'vitest'
import { conversationFromQuery } from '../routeConversation'

describe('conversationFromQuery', () => {
  it.each([
    [{ from: 'friend', targetId: 'u2' }, { conversationType: 1, targetId: 'u2' }],
    [{ from: 'group', targetId: 'g1' }, { conversationType: 3, targetId: 'g1' }],
    [{ from: 'group', targetId: 'g1', conversationType: '1' }, { conversationType: 1, targetId: 'g1' }],
    [{ from: 'friend' }, null],
    [{ from: 'elsewhere', targetId: 'u2' }, null],
    [{ targetId: 'u2' }, null],
    [{ from: 'notification', targetId: 'g:1', conversationType: '3' }, { conversationType: 3, targetId: 'g:1' }],
    [{ from: 'notification', targetId: 'u2' }, null],
    [{ from: 'friend', targetId: 'u2', conversationType: 'x' }, null],
    [{ from: 'constructor', targetId: 'u2' }, null],
  ])('%j opens %j', (query, target) => {
    expect(conversationFromQuery(query)).toEqual(target)
  })
})
