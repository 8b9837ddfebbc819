// Sending one image (thumbnail, upload, image message) or one file (upload, file message)
// to a conversation. The message shows in the list at once with the upload's progress and
// a cancel; a failed upload sends nothing and can be resent from the list. Each step
// reports its own outcome by toasts and never rejects.
import { ElMessage } from 'element-plus'
import type { PrepareMessage } from '@/im/kit'
import { FileMessage, ImageMessage, type Target } from '@/im/lib'
import { logError } from '@/utils/log'
import { errorText, sendPreparedToKit } from './sendToKit'
import { generateThumbnail } from './thumbnail'
import { THUMBNAIL_MAX_SIDE } from './thumbnailRender'
import { uploadToFileServer } from './upload'

/**
 * Uploads `file` with progress and abort; shows the outcome. The address, or null when
 * there is none to send (`failureText` then follows the upload's own reason).
 */
async function upload(file: File, report: (fraction: number) => void, signal: AbortSignal, failureText: string): Promise<string | null> {
  const outcome = await uploadToFileServer(file, { signal, onProgress: (sent, total) => report(total > 0 ? sent / total : 0) })
  switch (outcome.kind) {
    case 'uploaded':
      ElMessage.success({ message: '图片上传成功', duration: 3000 })
      return outcome.url
    case 'failed':
      ElMessage.error(outcome.reason)
      ElMessage.error(failureText)
      return null
    case 'cancelled':
      ElMessage.info('已取消上传')
      return null
  }
}

/** True when the image message was handed over and sent. */
export async function sendImageFile(target: Target | null, file: File): Promise<boolean> {
  if (!target) {
    ElMessage.warning('请先选择会话')
    return false
  }
  try {
    ElMessage.info('正在处理图片...')
    // The thumbnail first: a file that is no image is never uploaded.
    const thumbnail = await generateThumbnail(file)
    const withAddress = (imageUri: string) =>
      new ImageMessage({ content: thumbnail, imageUri, thumWidth: THUMBNAIL_MAX_SIDE, thumHeight: THUMBNAIL_MAX_SIDE })
    const prepare: PrepareMessage = async (report, signal) => {
      const url = await upload(file, report, signal, '图片上传失败')
      return url === null ? null : withAddress(url)
    }
    const outcome = await sendPreparedToKit(target, withAddress(''), prepare)
    if (outcome.kind === 'failed') throw new Error(outcome.reason)
    if (outcome.kind === 'sent') ElMessage.success('图片发送成功')
    return outcome.kind === 'sent'
  } catch (error) {
    ElMessage.error(`图片发送失败: ${errorText(error)}`)
    logError('发送图片失败:', error)
    return false
  }
}

/** A failed upload sends nothing: a file message without an address would be useless. */
export async function sendFile(target: Target | null, file: File): Promise<boolean> {
  if (!target) {
    ElMessage.warning('请先选择会话')
    return false
  }
  const withAddress = (fileUrl: string | null) => new FileMessage({ name: file.name, size: file.size, type: file.type, file, fileUrl })
  const prepare: PrepareMessage = async (report, signal) => {
    const url = await upload(file, report, signal, '文件发送失败')
    return url === null ? null : withAddress(url)
  }
  try {
    const outcome = await sendPreparedToKit(target, withAddress(null), prepare)
    if (outcome.kind === 'failed') throw new Error(outcome.reason)
    if (outcome.kind === 'sent') ElMessage.success('文件发送成功')
    return outcome.kind === 'sent'
  } catch (error) {
    ElMessage.error('文件发送失败')
    logError('发送文件失败:', error)
    return false
  }
}
