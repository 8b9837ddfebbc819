// index.html may show the login screen as the build drew it before any script has run (see
// render.ts). Mounting replaces that drawing with the live screen; what the user typed into it
// meanwhile, and where the focus was, carry over.

/** Set on the mount point while it shows the build's drawing; its value is the language. */
export const FIRST_SCREEN_ATTRIBUTE = 'data-first-screen'

interface EarlyField {
  key: string
  value: string
}

// Inputs are matched by their test name, the one name of theirs that is the same in every drawing.
const fieldKey = (element: Element): string | null => element.getAttribute('data-test')

/**
 * Reads what the drawing in `container` holds from the user before it is replaced, and returns
 * the step that gives it to the live screen once mounted.
 */
export function takeOverFirstScreen(container: HTMLElement): () => void {
  if (!container.hasAttribute(FIRST_SCREEN_ATTRIBUTE)) return () => {}
  const typed: EarlyField[] = []
  for (const input of container.querySelectorAll('input')) {
    const key = fieldKey(input)
    if (key !== null && input.value !== input.defaultValue) typed.push({ key, value: input.value })
  }
  const focused = container.contains(document.activeElement) ? fieldKey(document.activeElement!) : null
  container.removeAttribute(FIRST_SCREEN_ATTRIBUTE)

  return () => {
    const live = (key: string) => container.querySelector<HTMLInputElement>(`[data-test="${CSS.escape(key)}"]`)
    for (const { key, value } of typed) {
      const input = live(key)
      if (input === null) continue
      input.value = value
      // v-model listens for this.
      input.dispatchEvent(new Event('input', { bubbles: true }))
    }
    if (focused !== null) live(focused)?.focus()
  }
}
