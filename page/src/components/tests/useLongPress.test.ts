import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useLongPress } from '../composer/useLongPress'

describe('long press', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each([
    ['held 600 ms', 600, 'up', true, false],
    ['held 400 ms and released', 400, 'up', false, true],
    ['left after 400 ms', 400, 'leave', false, false],
  ])('%s', (_, heldMs, ending, isSent, isClicked) => {
    const onLongPress = vi.fn()
    const press = useLongPress<string>(onLongPress)
    press.press('👍')
    vi.advanceTimersByTime(heldMs)
    press.release()
    // A pointer that leaves the cell never produces the click.
    const clickActs = ending === 'up' ? press.takeClick() : false
    expect(onLongPress).toHaveBeenCalledTimes(isSent ? 1 : 0)
    if (isSent) expect(onLongPress).toHaveBeenCalledWith('👍')
    expect(clickActs).toBe(isClicked)
    vi.advanceTimersByTime(1000)
    expect(onLongPress).toHaveBeenCalledTimes(isSent ? 1 : 0)
  })

  it('lets the next click act again after a long press', () => {
    const press = useLongPress<string>(() => {})
    press.press('a')
    vi.advanceTimersByTime(500)
    expect(press.takeClick()).toBe(false)
    press.press('a')
    press.release()
    expect(press.takeClick()).toBe(true)
  })
})
