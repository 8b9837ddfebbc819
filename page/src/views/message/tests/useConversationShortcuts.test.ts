import { describe, expect, it } from 'vitest'
import { conversation } from '@/im/lib/tests/fake_service'
import { neighbourOf } from '../useConversationShortcuts'

describe('Alt+Up and Alt+Down', () => {
  const list = ['a', 'b', 'c'].map((id) => conversation(id))
  const target = (id: string) => ({ conversationType: 1, targetId: id })

  it.each([
    ['down from the middle', target('b'), 1, 'c'],
    ['up from the middle', target('b'), -1, 'a'],
    ['down from the last', target('c'), 1, null],
    ['up from the first', target('a'), -1, null],
    ['down with none open', null, 1, 'a'],
    ['up with none open', null, -1, 'c'],
    ['down from one no longer listed', target('gone'), 1, 'a'],
    ['a group with the id of a listed private chat', { conversationType: 3, targetId: 'a' }, 1, 'a'],
  ] as const)('%s', (_case, open, step, expected) => {
    expect(neighbourOf(list, open, step)?.targetId ?? null).toBe(expected)
  })

  it('finds nothing in an empty list', () => {
    expect(neighbourOf([], null, 1)).toBeNull()
  })
})
