// Makes thumbnails off the page's thread. Answers `unsupported` where the worker has no
// OffscreenCanvas, so that the page falls back.
import { canRenderOffscreen, renderOffscreen } from './thumbnailRender'
import type { ThumbnailReply, ThumbnailRequest } from './thumbnailProtocol'

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ThumbnailRequest>) => void) | null
  postMessage(reply: ThumbnailReply): void
}

scope.onmessage = (event) => {
  const { id, file, maxSide } = event.data
  if (!canRenderOffscreen()) {
    scope.postMessage({ id, kind: 'unsupported' })
    return
  }
  renderOffscreen(file, maxSide).then(
    (thumbnail) => scope.postMessage({ id, kind: 'done', thumbnail }),
    (error: unknown) => scope.postMessage({ id, kind: 'failed', message: error instanceof Error ? error.message : String(error) }),
  )
}
