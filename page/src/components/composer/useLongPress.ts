// A press held for 500 ms is a long press; the click that ends it is then swallowed.

export const LONG_PRESS_MS = 500

export function useLongPress<T>(onLongPress: (value: T) => void, delayMs = LONG_PRESS_MS) {
  let timer: ReturnType<typeof setTimeout> | null = null
  let isLongPress = false

  function press(value: T): void {
    isLongPress = false
    release()
    timer = setTimeout(() => {
      timer = null
      isLongPress = true
      onLongPress(value)
    }, delayMs)
  }

  /** Pointer up or away before the time: no long press. */
  function release(): void {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  /** Whether a click should act: false for the click that ends a long press. */
  function takeClick(): boolean {
    const wasLongPress = isLongPress
    isLongPress = false
    return !wasLongPress
  }

  return { press, release, takeClick }
}
