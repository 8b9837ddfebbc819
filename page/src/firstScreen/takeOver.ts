// index.html may show the login screen as the build drew it before any script has run (see
// render.ts). Mounting replaces that drawing with the live screen; what the user did to it
// meanwhile carries over: what was typed, the tick boxes, where the focus was, and the last
// button clicked (a tab, or signing in), which is clicked again on the live screen.

/** Set on the mount point while it shows the build's drawing; its value is the language. */
export const FIRST_SCREEN_ATTRIBUTE = 'data-first-screen'
/** Set by the drawing's script to the key (see keyOf) of the last button clicked in the drawing. */
export const EARLY_CLICK_ATTRIBUTE = 'data-first-screen-click'

interface EarlyField {
  key: string
  value: string
}

interface EarlyTick {
  key: string
  isTicked: boolean
}

// Elements are matched by their test name, else their id: the names of theirs that are the same
// in every drawing. A tick box carries its name on its label.
function keyOf(element: Element | null): string | null {
  if (element === null) return null
  return element.getAttribute('data-test') ?? (element.id !== '' ? element.id : null)
}

const tickBoxKey = (input: HTMLInputElement): string | null => keyOf(input.closest('label')) ?? keyOf(input)

/**
 * Reads what the drawing in `container` holds from the user before it is replaced, and returns
 * the step that gives it to the live screen once mounted.
 */
export function takeOverFirstScreen(container: HTMLElement): () => void {
  if (!container.hasAttribute(FIRST_SCREEN_ATTRIBUTE)) return () => {}
  const typed: EarlyField[] = []
  const ticked: EarlyTick[] = []
  for (const input of container.querySelectorAll('input')) {
    if (input.type === 'checkbox') {
      const key = tickBoxKey(input)
      if (key !== null && input.checked !== input.defaultChecked) ticked.push({ key, isTicked: input.checked })
      continue
    }
    const key = keyOf(input)
    if (key !== null && input.value !== input.defaultValue) typed.push({ key, value: input.value })
  }
  const focused = container.contains(document.activeElement) ? keyOf(document.activeElement) : null
  const clicked = container.getAttribute(EARLY_CLICK_ATTRIBUTE)
  container.removeAttribute(FIRST_SCREEN_ATTRIBUTE)
  container.removeAttribute(EARLY_CLICK_ATTRIBUTE)

  return () => {
    const live = (key: string) =>
      container.querySelector<HTMLElement>(`[data-test="${CSS.escape(key)}"], #${CSS.escape(key)}`)
    for (const { key, value } of typed) {
      const input = live(key)
      if (!(input instanceof HTMLInputElement)) continue
      input.value = value
      // v-model listens for this.
      input.dispatchEvent(new Event('input', { bubbles: true }))
    }
    for (const { key, isTicked } of ticked) {
      const box = live(key)
      const input = box instanceof HTMLInputElement ? box : box?.querySelector('input')
      // Through a click, as the user's: the box's own handlers see it.
      if (input && input.checked !== isTicked) input.click()
    }
    if (focused !== null) live(focused)?.focus()
    if (clicked !== null && clicked !== '') live(clicked)?.click()
  }
}
