// Keyboard movement through a list: Up, Down, Home and End move one active index that a
// view can focus or announce. The index stays within the list as it grows and shrinks.
import { ref, watch } from 'vue'

const MOVES: Record<string, (index: number, last: number) => number> = {
  ArrowDown: (index, last) => Math.min(index + 1, last),
  ArrowUp: (index) => Math.max(index - 1, 0),
  Home: () => 0,
  End: (_index, last) => last,
}

export function useListNavigation(length: () => number) {
  const activeIndex = ref(-1)

  watch(length, (count) => {
    if (activeIndex.value >= count) activeIndex.value = count - 1
  })

  /** Moves the index for a movement key; true when the key was one (the caller stops its default). */
  function move(event: KeyboardEvent): boolean {
    const step = MOVES[event.key]
    const count = length()
    if (step === undefined || count === 0) return false
    activeIndex.value = step(activeIndex.value, count - 1)
    return true
  }

  return { activeIndex, move }
}
