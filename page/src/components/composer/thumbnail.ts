// `generateThumbnail`: the thumbnail of an image file as Base64 JPEG. Decoding and scaling
// run in a worker where the webview offers OffscreenCanvas there, else with
// createImageBitmap/OffscreenCanvas on the page, else with an image element and a canvas.
import { logDebug } from '@/utils/log'
import { decodeThumbnailReply, type ThumbnailReply } from './thumbnailProtocol'
import {
  THUMBNAIL_MAX_SIDE,
  canRenderOffscreen,
  estimateKb,
  renderOffscreen,
  renderWithImageElement,
  type Thumbnail,
} from './thumbnailRender'

type Pending = (reply: ThumbnailReply | null) => void

/** One worker for the page's life; a worker that fails to start or lacks the API is given up. */
class ThumbnailWorker {
  private worker: Worker | null = null
  private isUnavailable = typeof Worker !== 'function'
  private nextId = 1
  private readonly pending = new Map<number, Pending>()

  /** The worker's reply, or null when the worker cannot do it (the caller falls back). */
  render(file: Blob, maxSide: number): Promise<ThumbnailReply | null> {
    const worker = this.start()
    if (worker === null) return Promise.resolve(null)
    const id = this.nextId++
    return new Promise((resolve) => {
      this.pending.set(id, resolve)
      worker.postMessage({ id, file, maxSide })
    })
  }

  private start(): Worker | null {
    if (this.isUnavailable) return null
    if (this.worker) return this.worker
    try {
      this.worker = new Worker(new URL('./thumbnail.worker.ts', import.meta.url), { type: 'module' })
    } catch (error) {
      logDebug('缩略图线程不可用:', error)
      this.giveUp()
      return null
    }
    this.worker.onmessage = (event: MessageEvent<unknown>) => {
      const reply = decodeThumbnailReply(event.data)
      if (reply === null) return
      if (reply.kind === 'unsupported') this.giveUp()
      this.settle(reply.id, reply)
    }
    this.worker.onerror = (event) => {
      logDebug('缩略图线程出错:', event.message)
      this.giveUp()
    }
    return this.worker
  }

  private settle(id: number, reply: ThumbnailReply | null): void {
    this.pending.get(id)?.(reply)
    this.pending.delete(id)
  }

  /** Every waiting request falls back to the page. */
  private giveUp(): void {
    this.isUnavailable = true
    this.worker?.terminate()
    this.worker = null
    for (const id of [...this.pending.keys()]) this.settle(id, null)
  }
}

const thumbnailWorker = new ThumbnailWorker()

/** The thumbnail with its figures, without log lines; fails like `generateThumbnail`. */
export async function makeThumbnail(file: Blob, maxSide = THUMBNAIL_MAX_SIDE): Promise<Thumbnail> {
  const reply = await thumbnailWorker.render(file, maxSide)
  if (reply?.kind === 'done') return reply.thumbnail
  if (reply?.kind === 'failed') throw new Error(reply.message)
  return canRenderOffscreen() ? renderOffscreen(file, maxSide) : renderWithImageElement(file, maxSide)
}

/** The thumbnail as Base64 text; fails with "文件读取失败", "图片加载失败" or the drawing error. */
export async function generateThumbnail(file: Blob, maxSide = THUMBNAIL_MAX_SIDE): Promise<string> {
  const thumbnail = await makeThumbnail(file, maxSide)
  const kb = estimateKb(thumbnail.base64.length)
  logDebug('缩略图:', {
    original: `${thumbnail.sourceWidth}x${thumbnail.sourceHeight}`,
    thumbnail: `${thumbnail.width}x${thumbnail.height}`,
    estimatedKb: kb,
    base64Length: thumbnail.base64.length,
  })
  if (kb > 10) console.warn('缩略图超过 10KB:', kb)
  return thumbnail.base64
}
