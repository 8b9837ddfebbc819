import { describe, expect, it } from 'vitest'
import { shouldNotify } from '../decision'

const on = true
const off = false

describe('shouldNotify', () => {
  // focused, open, muted, mention → notified
  it.each([
    [off, off, off, off, true],
    [off, on, off, off, true],
    [on, off, off, off, true],
    [on, on, off, off, false],
    [off, off, on, off, false],
    [off, on, on, off, false],
    [on, off, on, off, false],
    [on, on, on, off, false],
    [off, off, off, on, true],
    [off, on, off, on, true],
    [on, off, off, on, true],
    [on, on, off, on, false],
    [off, off, on, on, true],
    [off, on, on, on, true],
    [on, off, on, on, true],
    [on, on, on, on, false],
  ])('focused %s, open %s, muted %s, mention %s: %s', (isWindowFocused, isConversationOpen, isDoNotDisturb, mentionsUser, expected) => {
    expect(shouldNotify({ isEnabled: true, isWindowFocused, isConversationOpen, isDoNotDisturb, mentionsUser })).toBe(expected)
  })

  it('notifies nothing, not even a mention, once the user turned notifications off', () => {
    expect(shouldNotify({ isEnabled: false, isWindowFocused: false, isConversationOpen: false, isDoNotDisturb: false, mentionsUser: true })).toBe(false)
  })
})
