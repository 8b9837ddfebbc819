import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { isMentionTrigger, useMentionTrigger } from '../composer/mentionTrigger'

describe('the mention test at a caret', () => {
  it.each([
    ['@', 1, true],
    ['a@', 2, false],
    ['a @', 3, true],
    ['hi\n@', 4, true],
    ['hi\r@', 4, true],
    ['name@example', 5, false],
    ['1@', 2, false],
    ['a\u00a0@', 3, false],
    [',@', 2, false],
    ['a @x', 4, false],
    ['a @x', 3, true],
    ['', 0, false],
    ['@', 0, false],
  ])('%j at %i', (text, offset, triggers) => {
    expect(isMentionTrigger(text, offset)).toBe(triggers)
  })
})

describe('the two trigger paths', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  function setup(isGroup: boolean, caret: { text: string; offset: number } | null) {
    const trigger = vi.fn()
    const paths = useMentionTrigger({ isGroup: () => isGroup, readCaret: () => caret, trigger })
    return { trigger, paths }
  }

  it('reports an @ key after 50 ms and an edit after 150 ms, each with its offset', () => {
    const { trigger, paths } = setup(true, { text: 'hi @', offset: 4 })
    paths.onAtKey()
    paths.onEdit()
    vi.advanceTimersByTime(49)
    expect(trigger).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(trigger).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(100)
    expect(trigger.mock.calls).toEqual([[4], [4]])
  })

  it.each([
    ['a one-to-one conversation', false, { text: '@', offset: 1 }],
    ['no selection', true, null],
    ['an @ inside a word', true, { text: 'a@', offset: 2 }],
  ])('stays quiet in %s', (_, isGroup, caret) => {
    const { trigger, paths } = setup(isGroup, caret)
    paths.onAtKey()
    paths.onEdit()
    vi.advanceTimersByTime(500)
    expect(trigger).not.toHaveBeenCalled()
  })
})
