// Files and text entering the composer: paste, drop, the image and file pickers and the
// screenshot. Images wait in the input; other files are sent at once, unless muted.
import { ElMessage } from 'element-plus'
import { ref } from 'vue'
import { logDebug } from '@/utils/log'
import { isImageFile, pasteAction } from './clipboard'
import { translate } from '@/lang'

export interface TransferSinks {
  isLocked(): boolean
  addPendingImage(file: File): Promise<void>
  insertText(text: string): void
  sendFile(file: File): void
}


export function useComposerTransfer(sinks: TransferSinks) {
  const isDragOver = ref(false)

  function sendFileUnlessMuted(file: File): void {
    if (sinks.isLocked()) return
    sinks.sendFile(file)
  }

  function onPaste(event: ClipboardEvent): void {
    event.preventDefault()
    if (!event.clipboardData) return
    const action = pasteAction(event.clipboardData)
    logDebug('粘贴:', action.kind)
    switch (action.kind) {
      case 'image':
        void sinks.addPendingImage(action.file)
        break
      case 'file':
        if (sinks.isLocked()) break
        sinks.sendFile(action.file)
        ElMessage.success(translate('composer.fileDetected'))
        break
      case 'text':
        sinks.insertText(action.text)
        break
      case 'nothing':
        break
    }
  }

  function onDragOver(event: DragEvent): void {
    event.preventDefault()
    isDragOver.value = true
  }

  function onDragLeave(): void {
    isDragOver.value = false
  }

  /** WebKitGTK's own drop carries no files; the shell's second drop does. */
  function onDrop(event: DragEvent): void {
    event.preventDefault()
    isDragOver.value = false
    const files = [...(event.dataTransfer?.files ?? [])]
    for (const file of files) {
      if (isImageFile(file)) {
        ElMessage.success(translate('composer.imageAdded'))
        void sinks.addPendingImage(file)
      } else if (!sinks.isLocked()) {
        ElMessage.success(translate('composer.fileDetected'))
        sinks.sendFile(file)
      }
    }
  }

  function onImagesChosen(files: File[]): void {
    for (const file of files) {
      if (isImageFile(file)) void sinks.addPendingImage(file)
      else sendFileUnlessMuted(file)
    }
  }

  function onFileChosen(files: File[]): void {
    if (files[0]) sendFileUnlessMuted(files[0])
  }

  async function takeScreenshot(): Promise<void> {
    const capture = window.__velmora?.takeScreenshot
    const file = capture ? await capture().catch(() => null) : null
    if (file) await sinks.addPendingImage(file)
    else ElMessage.info(translate('composer.screenshotUnavailable'))
  }

  return { isDragOver, onPaste, onDragOver, onDragLeave, onDrop, onImagesChosen, onFileChosen, takeScreenshot }
}
