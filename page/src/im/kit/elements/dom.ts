// DOM helpers for the kit's elements. Values from messages and servers only ever reach the
// DOM as text or through the URL checks below.

export function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag)
  node.className = className
  if (text !== undefined) node.textContent = text
  return node
}

const BASE64 = /^[A-Za-z0-9+/=\r\n]+$/

/** An address an <img> may load: http(s), blob, or an inline raster image. */
export function safeImageUrl(value: unknown): string | null {
  if (typeof value !== 'string' || value === '') return null
  if (/^https?:\/\//i.test(value) || /^blob:/i.test(value)) return value
  if (/^data:image\/(png|jpeg|gif|webp);base64,/i.test(value)) return value
  return null
}

/** A Base64 JPEG thumbnail as an image address. */
export function thumbnailUrl(value: unknown): string | null {
  if (typeof value !== 'string' || value === '' || !BASE64.test(value)) return null
  return `data:image/jpeg;base64,${value}`
}

/** An address a download link may point at. */
export function safeLinkUrl(value: unknown): string | null {
  return typeof value === 'string' && /^https?:\/\//i.test(value) ? value : null
}

/** A CSS `url()` of the address, quoted so that no character of it can end the value. */
export function cssUrl(address: string): string {
  return `url("${address.replace(/["\\\n\r\f]/g, (character) => `\\${character.charCodeAt(0).toString(16)} `)}")`
}

/**
 * A portrait, drawn as the background of a span: an image element costs several times as much
 * to make, which every live message pays, and a portrait that fails to load shows the
 * empty look instead of a broken image.
 */
export function avatar(url: unknown, className = 'vk-avatar'): HTMLElement {
  const safe = safeImageUrl(url)
  if (safe === null) return element('span', `${className} vk-avatar-empty`)
  const portrait = element('span', `${className} vk-avatar-image`)
  portrait.style.backgroundImage = cssUrl(safe)
  return portrait
}

const BASE_SIZE = /^\d+(\.\d+)?px$/

/** Applies the `base-size` attribute: the unit every size of the element is a multiple of. */
export function applyBaseSize(host: HTMLElement, value: string | null): void {
  if (value !== null && BASE_SIZE.test(value)) host.style.setProperty('--vk-base', value)
  else host.style.removeProperty('--vk-base')
}
