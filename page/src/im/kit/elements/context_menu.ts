// The kit's context menu: a list of labelled actions at the pointer. One menu is open at
// a time; it closes on a choice, a click elsewhere, Escape, Tab, scrolling or losing focus.
// The arrow keys, Home and End move through it; closing gives focus back where it was.
import { element } from './dom'
import { movedIndex } from './keys'

export interface MenuEntry {
  label: string
  action(): void
}

/** A page-supplied item: `name` returns the label (empty leaves it out), `callback` acts. */
export interface CustomMenuItem<T> {
  name(record: T): string | null | undefined | false
  callback(record: T): void
}

let closeOpenMenu: (() => void) | null = null

/** Appends the page's items whose label is not empty; a throwing item is left out. */
export function withCustomItems<T>(entries: MenuEntry[], custom: unknown, record: () => T): MenuEntry[] {
  if (!Array.isArray(custom)) return entries
  const result = [...entries]
  for (const item of custom as Partial<CustomMenuItem<T>>[]) {
    if (typeof item?.name !== 'function' || typeof item.callback !== 'function') continue
    try {
      const label = item.name(record())
      const callback = item.callback
      if (typeof label === 'string' && label !== '') result.push({ label, action: () => callback(record()) })
    } catch (error) {
      console.error('[kit] custom menu item failed:', error)
    }
  }
  return result
}

export function openContextMenu(x: number, y: number, entries: MenuEntry[]): void {
  closeOpenMenu?.()
  if (entries.length === 0) return
  const menu = element('div', 'vk-menu')
  menu.setAttribute('role', 'menu')
  const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null
  for (const entry of entries) {
    const button = element('button', 'vk-menu-item', entry.label)
    button.type = 'button'
    button.setAttribute('role', 'menuitem')
    button.addEventListener('click', (event) => {
      event.stopPropagation()
      close()
      try {
        entry.action()
      } catch (error) {
        console.error('[kit] menu action failed:', error)
      }
    })
    menu.append(button)
  }
  const onPointer = (event: Event) => {
    if (!menu.contains(event.target as Node)) close()
  }
  const items = () => [...menu.querySelectorAll<HTMLButtonElement>('.vk-menu-item')]
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape' || event.key === 'Tab') {
      // Escape closes only the menu, not a dialog or panel under it.
      event.stopPropagation()
      event.preventDefault()
      close()
      return
    }
    const buttons = items()
    const index = movedIndex(event, buttons.indexOf(document.activeElement as HTMLButtonElement), buttons.length)
    if (index === null) return
    event.preventDefault()
    buttons[index].focus()
  }
  function close(): void {
    const hadFocus = menu.contains(document.activeElement)
    menu.remove()
    if (hadFocus && opener?.isConnected) opener.focus({ preventScroll: true })
    document.removeEventListener('mousedown', onPointer, true)
    document.removeEventListener('keydown', onKey, true)
    window.removeEventListener('blur', close)
    window.removeEventListener('scroll', close, true)
    closeOpenMenu = null
  }
  document.addEventListener('mousedown', onPointer, true)
  document.addEventListener('keydown', onKey, true)
  window.addEventListener('blur', close)
  window.addEventListener('scroll', close, true)
  closeOpenMenu = close
  document.body.append(menu)
  // Keep the menu inside the window.
  const width = menu.offsetWidth || 140
  const height = menu.offsetHeight || entries.length * 32
  menu.style.left = `${Math.max(0, Math.min(x, window.innerWidth - width))}px`
  menu.style.top = `${Math.max(0, Math.min(y, window.innerHeight - height))}px`
  menu.querySelector('button')?.focus()
}
