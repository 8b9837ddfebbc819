// Sending one image (thumbnail, upload, image message) or one file (upload, file message)
// to a conversation. The message shows in the list at once with the upload's progress and
// a cancel; a failed upload sends nothing and can be resent from the list. Each step
// reports its own outcome by toasts and never rejects.
import { ElMessage } from 'element-plus'
import type { PrepareMessage } from '@/im/kit'
import { FileMessage, ImageMessage, type Target } from '@/im/lib'
import { logError } from '@/utils/log'
import { sendPreparedToKit } from './sendToKit'
import { generateThumbnail } from './thumbnail'
import { THUMBNAIL_MAX_SIDE } from './thumbnailRender'
import { uploadToFileServer } from './upload'
import { translate } from '@/lang'

/**
 * Uploads `file` with progress and abort; shows the outcome. The address, or null when
 * there is none to send; why an upload failed goes to the log, the user reads `failureKey`.
 */
async function upload(file: File, report: (fraction: number) => void, signal: AbortSignal, failureKey: string): Promise<string | null> {
  const outcome = await uploadToFileServer(file, { signal, onProgress: (sent, total) => report(total > 0 ? sent / total : 0) })
  switch (outcome.kind) {
    case 'uploaded':
      ElMessage.success({ message: translate('composer.imageUploaded'), duration: 3000 })
      return outcome.url
    case 'failed':
      logError('上传失败:', outcome.reason)
      ElMessage.error(translate(failureKey))
      return null
    case 'cancelled':
      ElMessage.info(translate('composer.uploadCancelled'))
      return null
  }
}

/** True when the image message was handed over and sent. */
export async function sendImageFile(target: Target | null, file: File): Promise<boolean> {
  if (!target) {
    ElMessage.warning(translate('message.selectConversationFirst'))
    return false
  }
  try {
    ElMessage.info(translate('composer.processingImage'))
    // The thumbnail first: a file that is no image is never uploaded.
    const thumbnail = await generateThumbnail(file)
    const withAddress = (imageUri: string) =>
      new ImageMessage({ content: thumbnail, imageUri, thumWidth: THUMBNAIL_MAX_SIDE, thumHeight: THUMBNAIL_MAX_SIDE })
    const prepare: PrepareMessage = async (report, signal) => {
      const url = await upload(file, report, signal, 'composer.imageUploadFailed')
      return url === null ? null : withAddress(url)
    }
    const outcome = await sendPreparedToKit(target, withAddress(''), prepare)
    if (outcome.kind === 'failed') throw new Error(outcome.reason)
    if (outcome.kind === 'sent') ElMessage.success(translate('composer.imageSent'))
    return outcome.kind === 'sent'
  } catch (error) {
    ElMessage.error(translate('composer.imageSendFailed'))
    logError('发送图片失败:', error)
    return false
  }
}

/** A failed upload sends nothing: a file message without an address would be useless. */
export async function sendFile(target: Target | null, file: File): Promise<boolean> {
  if (!target) {
    ElMessage.warning(translate('message.selectConversationFirst'))
    return false
  }
  const withAddress = (fileUrl: string | null) => new FileMessage({ name: file.name, size: file.size, type: file.type, file, fileUrl })
  const prepare: PrepareMessage = async (report, signal) => {
    const url = await upload(file, report, signal, 'message.fileSentError')
    return url === null ? null : withAddress(url)
  }
  try {
    const outcome = await sendPreparedToKit(target, withAddress(null), prepare)
    if (outcome.kind === 'failed') throw new Error(outcome.reason)
    if (outcome.kind === 'sent') ElMessage.success(translate('message.fileSentSuccess'))
    return outcome.kind === 'sent'
  } catch (error) {
    ElMessage.error(translate('message.fileSentError'))
    logError('发送文件失败:', error)
    return false
  }
}
