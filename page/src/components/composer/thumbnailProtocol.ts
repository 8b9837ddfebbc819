// The messages between the page and the thumbnail worker.
import { isRecord } from '@/platform/decode'
import type { Thumbnail } from './thumbnailRender'

export interface ThumbnailRequest {
  id: number
  file: Blob
  maxSide: number
}

export type ThumbnailReply =
  | { id: number; kind: 'done'; thumbnail: Thumbnail }
  | { id: number; kind: 'failed'; message: string }
  | { id: number; kind: 'unsupported' }

export function decodeThumbnailReply(value: unknown): ThumbnailReply | null {
  if (!isRecord(value) || typeof value.id !== 'number') return null
  const { id } = value
  if (value.kind === 'unsupported') return { id, kind: 'unsupported' }
  if (value.kind === 'failed' && typeof value.message === 'string') return { id, kind: 'failed', message: value.message }
  const thumbnail = value.thumbnail
  if (value.kind === 'done' && isRecord(thumbnail) && typeof thumbnail.base64 === 'string') {
    return { id, kind: 'done', thumbnail: thumbnail as unknown as Thumbnail }
  }
  return null
}
