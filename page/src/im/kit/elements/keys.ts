// Keys the kit's lists share: arrow movement over rows and the keys that open a context menu.

const MOVES: Record<string, (index: number, last: number) => number> = {
  ArrowDown: (index, last) => Math.min(index + 1, last),
  ArrowUp: (index) => Math.max(index - 1, 0),
  Home: () => 0,
  End: (_index, last) => last,
}

/** The row to move to for a movement key (without modifiers), or null for any other key. */
export function movedIndex(event: KeyboardEvent, index: number, count: number): number | null {
  const move = MOVES[event.key]
  if (move === undefined || count === 0 || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null
  return move(Math.max(index, 0), count - 1)
}

/** Shift+F10 or the menu key: the keyboard's right click. */
export function isMenuKey(event: KeyboardEvent): boolean {
  return event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)
}

/** Where a menu opened from the keyboard appears: just inside the row's top left corner. */
export function menuPointOf(node: HTMLElement): { x: number; y: number } {
  const box = node.getBoundingClientRect()
  return { x: box.left + 16, y: box.top + Math.min(box.height, 24) }
}
