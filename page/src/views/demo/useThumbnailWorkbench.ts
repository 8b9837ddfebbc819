// The thumbnail workbench: runs the composer's thumbnail rule on a chosen file and keeps the
// result with its figures. The local address made for the chosen file is released when the
// result is cleared or replaced and when the screen goes away.
import { ElMessage } from 'element-plus'
import { onBeforeUnmount, ref, shallowRef } from 'vue'
import { makeThumbnail } from '@/components/composer/thumbnail'
import { errorText } from '@/components/composer/sendToKit'
import { logError } from '@/utils/log'
import { formatFileSize, sizeStatus, type SizeStatus } from './thumbnailFigures'

export interface ThumbnailResult {
  originalUrl: string
  thumbnailUrl: string
  originalWidth: number
  originalHeight: number
  thumbnailWidth: number
  thumbnailHeight: number
  originalSize: string
  originalType: string
  base64Size: string
  base64Length: number
  base64Data: string
  sizeStatus: SizeStatus
}

export function useThumbnailWorkbench() {
  const loading = ref(false)
  const result = shallowRef<ThumbnailResult | null>(null)
  // Only the latest choice may show its result; an earlier one still running is dropped.
  let latestRun = 0

  function dropResult(): void {
    if (result.value) URL.revokeObjectURL(result.value.originalUrl)
    result.value = null
  }

  async function choose(file: File): Promise<void> {
    const run = ++latestRun
    dropResult()
    loading.value = true
    try {
      const thumbnail = await makeThumbnail(file)
      if (run !== latestRun) return
      const base64Length = thumbnail.base64.length
      result.value = {
        originalUrl: URL.createObjectURL(file),
        thumbnailUrl: `data:image/jpeg;base64,${thumbnail.base64}`,
        originalWidth: thumbnail.sourceWidth,
        originalHeight: thumbnail.sourceHeight,
        thumbnailWidth: thumbnail.width,
        thumbnailHeight: thumbnail.height,
        originalSize: formatFileSize(file.size),
        originalType: file.type,
        base64Size: formatFileSize(base64Length * 0.75),
        base64Length,
        base64Data: thumbnail.base64,
        sizeStatus: sizeStatus(base64Length),
      }
    } catch (error) {
      if (run !== latestRun) return
      logError('生成缩略图失败:', error)
      ElMessage.error(`生成缩略图失败: ${errorText(error)}`)
    } finally {
      if (run === latestRun) loading.value = false
    }
  }

  function clear(): void {
    latestRun++
    loading.value = false
    dropResult()
  }

  async function copyBase64(): Promise<void> {
    const text = result.value?.base64Data
    if (!text) return
    try {
      if (!navigator.clipboard) throw new Error('no clipboard')
      await navigator.clipboard.writeText(text)
      ElMessage.success('Base64数据已复制到剪贴板')
    } catch (error) {
      logError('复制失败:', error)
      ElMessage.error('复制失败')
    }
  }

  onBeforeUnmount(() => {
    latestRun++
    dropResult()
  })

  return { loading, result, choose, clear, copyBase64 }
}
