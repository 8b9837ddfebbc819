// The composer's input field as DOM: text runs, line breaks and image previews that cannot
// be edited. The composer's text leaves the previews out and counts each line break as one
// "\n"; every offset here counts characters of that text.

export const PREVIEW_CLASS = 'image-preview-container'
const BLOCK_TAGS = new Set(['DIV', 'P', 'LI'])

/** "img_", the time in ms, "_", up to nine random base-36 characters. */
export function makePreviewId(now: number = Date.now(), random: () => number = Math.random): string {
  return `img_${now}_${random().toString(36).substring(2, 11)}`
}

/** The preview of one pending image. The name is only ever an attribute value. */
export function createImagePreview(doc: Document, id: string, url: string, file: File): HTMLElement {
  const container = doc.createElement('span')
  container.className = PREVIEW_CLASS
  container.contentEditable = 'false'
  container.setAttribute('data-image-id', id)
  const image = doc.createElement('img')
  image.src = url
  image.alt = ''
  image.setAttribute('data-file-name', file.name)
  image.setAttribute('data-file-size', String(file.size))
  container.appendChild(image)
  return container
}

export function isPreview(node: Node): node is HTMLElement {
  return node.nodeType === Node.ELEMENT_NODE && (node as Element).classList.contains(PREVIEW_CLASS)
}

/** The ids of the previews present in the input, in document order. */
export function previewIds(root: ParentNode): string[] {
  return [...root.querySelectorAll(`.${PREVIEW_CLASS}`)].map((element) => element.getAttribute('data-image-id') ?? '')
}

interface Piece {
  /** A text node, or the element that stands for a line break. */
  node: Node
  text: string
}

/** The input's pieces of text in order: text runs, <br> and the start of a block after content. */
function* pieces(root: Node): Generator<Piece> {
  let hasContent = false
  function* walk(node: Node): Generator<Piece> {
    for (const child of node.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) {
        const text = (child as Text).data
        if (text !== '') hasContent = true
        yield { node: child, text }
      } else if (child.nodeType === Node.ELEMENT_NODE && !isPreview(child)) {
        const tag = (child as Element).tagName
        if (tag === 'BR') {
          hasContent = true
          yield { node: child, text: '\n' }
        } else {
          if (BLOCK_TAGS.has(tag) && hasContent) yield { node: child, text: '\n' }
          yield* walk(child)
        }
      }
    }
  }
  yield* walk(root)
}

export function composerText(root: Node): string {
  let text = ''
  for (const piece of pieces(root)) text += piece.text
  return text
}

/** The offset of the caret in the composer's text, or null when the selection is not in the input. */
export function caretOffset(root: HTMLElement): number | null {
  const selection = root.ownerDocument.getSelection()
  if (!selection || selection.rangeCount === 0) return null
  const caret = selection.getRangeAt(0)
  if (!root.contains(caret.endContainer)) return null
  const before = root.ownerDocument.createRange()
  before.selectNodeContents(root)
  before.setEnd(caret.endContainer, caret.endOffset)
  return composerText(before.cloneContents()).length
}

function selectionInside(root: HTMLElement): Range | null {
  const selection = root.ownerDocument.getSelection()
  if (!selection || selection.rangeCount === 0) return null
  const range = selection.getRangeAt(0)
  return root.contains(range.commonAncestorContainer) ? range : null
}

export function placeCaret(root: HTMLElement, node: Node, offset: number): void {
  const selection = root.ownerDocument.getSelection()
  if (!selection) return
  const range = root.ownerDocument.createRange()
  range.setStart(node, offset)
  range.collapse(true)
  selection.removeAllRanges()
  selection.addRange(range)
}

export function placeCaretAtEnd(root: HTMLElement): void {
  placeCaret(root, root, root.childNodes.length)
}

/**
 * Inserts plain text at the caret, replacing the selection, and puts the caret after it.
 * With no selection in the input the text goes at the end. Returns whether the caret was used.
 */
export function insertTextAtCaret(root: HTMLElement, text: string): boolean {
  const node = root.ownerDocument.createTextNode(text)
  const range = selectionInside(root)
  if (range === null) {
    root.appendChild(node)
    return false
  }
  range.deleteContents()
  range.insertNode(node)
  placeCaret(root, node, text.length)
  return true
}

/** Inserts a node at the caret (after it the caret), or at the end when the caret is elsewhere. */
export function insertNodeAtCaret(root: HTMLElement, node: Node): void {
  const range = selectionInside(root)
  if (range === null) {
    root.appendChild(node)
    return
  }
  range.deleteContents()
  range.insertNode(node)
  const after = root.ownerDocument.createRange()
  after.setStartAfter(node)
  after.collapse(true)
  const selection = root.ownerDocument.getSelection()
  selection?.removeAllRanges()
  selection?.addRange(after)
}

/**
 * Replaces the '@' just before `offset` with `text`, in place, and puts the caret after
 * the inserted text. False when no '@' stands there.
 */
export function replaceAtSign(root: HTMLElement, offset: number, text: string): boolean {
  let position = 0
  for (const piece of pieces(root)) {
    const end = position + piece.text.length
    if (offset - 1 < end) {
      const index = offset - 1 - position
      if (piece.node.nodeType !== Node.TEXT_NODE || piece.text[index] !== '@') return false
      const textNode = piece.node as Text
      textNode.replaceData(index, 1, text)
      placeCaret(root, textNode, index + text.length)
      return true
    }
    position = end
  }
  return false
}

/** Fills the input with plain text, each "\n" a line break. */
export function setPlainText(root: HTMLElement, text: string): void {
  root.replaceChildren()
  text.split('\n').forEach((line, index) => {
    if (index > 0) root.appendChild(root.ownerDocument.createElement('br'))
    if (line !== '') root.appendChild(root.ownerDocument.createTextNode(line))
  })
}
