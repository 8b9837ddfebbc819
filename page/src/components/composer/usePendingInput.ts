// The input field's state: the composer's text and the images waiting in it. An image whose
// preview the user deleted stays pending until the input is emptied, since undo brings the
// preview back; what is sent is what the field shows.
import { ElMessage } from 'element-plus'
import { nextTick, ref, type Ref } from 'vue'
import { logDebug } from '@/utils/log'
import {
  caretOffset,
  composerText,
  createImagePreview,
  insertNodeAtCaret,
  insertTextAtCaret,
  makePreviewId,
  placeCaretAtEnd,
  previewIds,
  replaceAtSign,
} from './richInput'
import { translate } from '@/lang'

export interface PendingImage {
  id: string
  file: File
  /**
   * An object URL of the file, for the preview: a data URL of a screenshot is several MB of
   * text that the page would build and the image would parse. Revoked when the input is emptied
   * or the draft that kept it is forgotten.
   */
  url: string
}

function release(images: readonly PendingImage[]): void {
  for (const image of images) URL.revokeObjectURL(image.url)
}

export function usePendingInput(field: Ref<HTMLElement | null>) {
  const messageContent = ref('')
  /** Every image pasted since the input was last emptied, shown or deleted. */
  const pastedImages = ref<PendingImage[]>([])
  /** How many of them the field shows. */
  const presentImageCount = ref(0)

  /** After every change of the field. */
  function refresh(): void {
    const root = field.value
    if (!root) return
    messageContent.value = composerText(root)
    presentImageCount.value = presentImages().length
  }

  async function addPendingImage(file: File): Promise<void> {
    const root = field.value
    if (!root) return
    let url: string
    try {
      url = URL.createObjectURL(file)
    } catch (error) {
      logDebug('读取图片失败:', error)
      return
    }
    const id = makePreviewId()
    pastedImages.value = [...pastedImages.value, { id, file, url }]
    insertNodeAtCaret(root, createImagePreview(root.ownerDocument, id, url, file))
    root.appendChild(root.ownerDocument.createElement('br'))
    refresh()
    await nextTick()
    root.focus()
    placeCaretAtEnd(root)
    ElMessage.success(translate('composer.imageAddedKeepTyping'))
  }

  /** Plain text at the caret, or at the end when the caret is not in the field. */
  function insertText(text: string): void {
    const root = field.value
    if (!root) return
    if (insertTextAtCaret(root, text)) root.focus()
    refresh()
  }

  /** Puts `text` in place of the '@' before `offset`; false when none stands there. */
  async function replaceAt(offset: number, text: string): Promise<boolean> {
    const root = field.value
    if (!root || !replaceAtSign(root, offset, text)) return false
    await nextTick()
    root.focus()
    refresh()
    return true
  }

  function readCaret(): { text: string; offset: number } | null {
    const root = field.value
    if (!root) return null
    const offset = caretOffset(root)
    return offset === null ? null : { text: composerText(root), offset }
  }

  /** The pending images whose previews are in the field, in the order they were added. */
  function presentImages(): PendingImage[] {
    const root = field.value
    const present = new Set(root ? previewIds(root) : [])
    return pastedImages.value.filter((image) => present.has(image.id))
  }

  /** Empties the input; the previews are gone for good. */
  function clear(): void {
    field.value?.replaceChildren()
    messageContent.value = ''
    release(pastedImages.value)
    pastedImages.value = []
    presentImageCount.value = 0
  }

  /** Hands the pending images, previews still showing elsewhere, to a draft that keeps them. */
  function detachImages(): PendingImage[] {
    const images = pastedImages.value
    pastedImages.value = []
    presentImageCount.value = 0
    return images
  }

  return {
    messageContent,
    pastedImages,
    presentImageCount,
    refresh,
    addPendingImage,
    insertText,
    replaceAt,
    readCaret,
    presentImages,
    clear,
    detachImages,
  }
}
