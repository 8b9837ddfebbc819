// How the thumbnail workbench words its figures: byte sizes and the size status.
import { estimateKb } from '@/components/composer/thumbnailRender'

const UNITS = ['B', 'KB', 'MB', 'GB'] as const

/** "0 B", "1.5 KB", "1 MB": at most two decimals, trailing zeros dropped. */
export function formatFileSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B'
  const index = Math.min(UNITS.length - 1, Math.max(0, Math.floor(Math.log(bytes) / Math.log(1024))))
  const quotient = bytes / 1024 ** index
  return `${Number.parseFloat(quotient.toFixed(2))} ${UNITS[index]}`
}

export interface SizeStatus {
  class: 'status-good' | 'status-ok' | 'status-large'
  text: string
}

/** The thumbnail's standing against the about-5 KB, at-most-10 KB budget. */
export function sizeStatus(base64Length: number): SizeStatus {
  const kb = estimateKb(base64Length)
  if (kb <= 5) return { class: 'status-good', text: '✅ 优秀' }
  if (kb <= 10) return { class: 'status-ok', text: '✅ 合格' }
  return { class: 'status-large', text: '⚠️ 过大' }
}
