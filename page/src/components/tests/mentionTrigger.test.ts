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

  it('reports one typed @ once, 50 ms after its key, with its offset', () => {
    const { trigger, paths } = setup(true, { text: 'hi @', offset: 4 })
    paths.onAtKey()
    paths.onEdit()
    vi.advanceTimersByTime(49)
    expect(trigger).not.toHaveBeenCalled()
    vi.advanceTimersByTime(500)
    expect(trigger.mock.calls).toEqual([[4]])
  })

  it('reports an @ that came without its key (an input method, a deletion) 150 ms after the edit', () => {
    const { trigger, paths } = setup(true, { text: 'hi @', offset: 4 })
    paths.onEdit()
    vi.advanceTimersByTime(149)
    expect(trigger).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(trigger.mock.calls).toEqual([[4]])
  })

  it('stays quiet when the @ was replaced before the check ran, and reports the next @', () => {
    const caret = { text: 'hi @', offset: 4 }
    const { trigger, paths } = setup(true, caret)
    paths.onEdit()
    Object.assign(caret, { text: 'hi @所有人 ', offset: 8 })
    vi.advanceTimersByTime(500)
    expect(trigger).not.toHaveBeenCalled()
    Object.assign(caret, { text: 'hi @所有人 @', offset: 9 })
    paths.onAtKey()
    vi.advanceTimersByTime(50)
    expect(trigger.mock.calls).toEqual([[9]])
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
