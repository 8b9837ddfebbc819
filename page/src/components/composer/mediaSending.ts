// Sending one image (thumbnail, upload, image message) or one file (upload, file message)
// to a conversation. Each reports its own outcome by toasts and never rejects.
import { ElMessage } from 'element-plus'
import { FileMessage, ImageMessage, type Target } from '@/im/lib'
import { logError } from '@/utils/log'
import { errorText, sendMessageToKit } from './sendToKit'
import { generateThumbnail } from './thumbnail'
import { THUMBNAIL_MAX_SIDE } from './thumbnailRender'
import { uploadToFileServer, type UploadOutcome } from './upload'

/** Shows the upload's outcome; the address, or null when there is none to send. */
function reportUpload(outcome: UploadOutcome): string | null {
  switch (outcome.kind) {
    case 'uploaded':
      ElMessage.success({ message: '图片上传成功', duration: 3000 })
      return outcome.url
    case 'failed':
      ElMessage.error(outcome.reason)
      return null
    case 'cancelled':
      ElMessage.info('已取消上传')
      return null
  }
}

/** True when the image message was handed over. */
export async function sendImageFile(target: Target | null, file: File, signal?: AbortSignal): Promise<boolean> {
  if (!target) {
    ElMessage.warning('请先选择会话')
    return false
  }
  try {
    ElMessage.info('正在处理图片...')
    // The thumbnail first: a file that is no image is never uploaded.
    const thumbnail = await generateThumbnail(file)
    const outcome = await uploadToFileServer(file, { signal })
    const url = reportUpload(outcome)
    if (url === null) {
      if (outcome.kind === 'failed') ElMessage.error('图片上传失败')
      return false
    }
    const message = new ImageMessage({
      content: thumbnail,
      imageUri: url,
      thumWidth: THUMBNAIL_MAX_SIDE,
      thumHeight: THUMBNAIL_MAX_SIDE,
    })
    await sendMessageToKit(target, message)
    ElMessage.success('图片发送成功')
    return true
  } catch (error) {
    ElMessage.error(`图片发送失败: ${errorText(error)}`)
    logError('发送图片失败:', error)
    return false
  }
}

/** A failed upload sends nothing: a file message without an address would be useless. */
export async function sendFile(target: Target | null, file: File, signal?: AbortSignal): Promise<boolean> {
  if (!target) {
    ElMessage.warning('请先选择会话')
    return false
  }
  try {
    const outcome = await uploadToFileServer(file, { signal })
    const url = reportUpload(outcome)
    if (url === null) {
      if (outcome.kind === 'failed') ElMessage.error('文件发送失败')
      return false
    }
    await sendMessageToKit(target, new FileMessage({ name: file.name, size: file.size, type: file.type, file, fileUrl: url }))
    ElMessage.success('文件发送成功')
    return true
  } catch (error) {
    ElMessage.error('文件发送失败')
    logError('发送文件失败:', error)
    return false
  }
}
