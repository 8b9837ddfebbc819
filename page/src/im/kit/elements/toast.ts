// A short-lived line of text over an element, for the outcome of a menu action.
import { element } from './dom'

const TOAST_MS = 3000

export function showToast(host: HTMLElement, text: string): void {
  host.querySelector(':scope > .vk-toast')?.remove()
  const toast = element('div', 'vk-toast', text)
  toast.setAttribute('role', 'status')
  host.append(toast)
  setTimeout(() => toast.remove(), TOAST_MS)
}
