// What a paste into the composer amounts to, read from the clipboard's data.

export type PasteAction =
  | { kind: 'image'; file: File }
  | { kind: 'file'; file: File }
  | { kind: 'text'; text: string }
  | { kind: 'nothing' }

/** The text of an HTML fragment, parsed inertly: nothing in it is loaded or run. */
export function textOfHtml(html: string): string {
  const parsed = new DOMParser().parseFromString(html, 'text/html')
  return parsed.body.textContent ?? ''
}

/**
 * The first image item wins; else the first file (an image to the input, another file
 * sent at once); else the plain text; else the text of the HTML.
 */
export function pasteAction(data: DataTransfer): PasteAction {
  for (const item of data.items ?? []) {
    if (!item.type.includes('image')) continue
    const file = item.getAsFile()
    if (file) return { kind: 'image', file }
  }
  const first = data.files?.[0]
  if (first) return { kind: first.type.startsWith('image/') ? 'image' : 'file', file: first }
  const text = data.getData('text/plain')
  if (text) return { kind: 'text', text }
  const html = data.getData('text/html')
  const fromHtml = html ? textOfHtml(html) : ''
  return fromHtml ? { kind: 'text', text: fromHtml } : { kind: 'nothing' }
}

export function isImageFile(file: File): boolean {
  return file.type.startsWith('image/')
}
