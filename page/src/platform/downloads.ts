// Download links save into the user's Downloads folder, by the window shell: WebKit would
// otherwise hand them, like any web link, to the system browser. Every such link goes through
// here, the kit's file messages and the image viewer's button alike, since a script's
// link.click() dispatches a click too. Outside the native window links keep their default.
import { logError } from '@/utils/log'
import type { DownloadOptions } from './invoke'

type ShellDownload = (url: string, name: string, options: DownloadOptions) => Promise<string>

/** A download under way, as its notice shows it (see downloadNotice.ts). */
export interface StartedDownload {
  name: string
  /** Resolves with the saved file's name, rejects with a DownloadFailure. */
  saving: Promise<string>
  cancel(): void
}

/** Where a started download's progress goes once its notice is shown. */
export type ProgressSink = (received: number, total: number) => void

function downloadLinkOf(event: MouseEvent): HTMLAnchorElement | null {
  const target = event.target instanceof Element ? event.target.closest('a[download]') : null
  if (!(target instanceof HTMLAnchorElement)) return null
  return target.protocol === 'http:' || target.protocol === 'https:' ? target : null
}

/** The name the link offers, else the last segment of its address. */
function offeredName(link: HTMLAnchorElement): string {
  if (link.download !== '') return link.download
  const segment = link.pathname.split('/').at(-1) ?? ''
  try {
    return decodeURIComponent(segment)
  } catch {
    return segment
  }
}

function save(download: ShellDownload, url: string, name: string): Promise<unknown> {
  const controller = new AbortController()
  // Reports that come before the notice is loaded: the latest one is shown when it is.
  let sink: ProgressSink | null = null
  let latest: [number, number] | null = null
  const saving = download(url, name, {
    signal: controller.signal,
    onProgress: (received, total) => {
      latest = [received, total]
      sink?.(received, total)
    },
  })
  import('./downloadNotice').then(
    ({ followDownload }) => {
      sink = followDownload({ name, saving, cancel: () => controller.abort() })
      if (latest !== null) sink(...latest)
    },
    (error: unknown) => logError('下载提示加载失败', error),
  )
  return saving
}

/** Takes over clicks on http(s) download links for the rest of the page's life; returns the removal. */
export function installDownloadLinks(): () => void {
  const download = window.__velmora?.download
  if (download === undefined) return () => {}
  // A second click on a link while its file is still coming would only save it twice.
  const running = new Set<string>()
  const onClick = (event: MouseEvent) => {
    const link = downloadLinkOf(event)
    if (link === null) return
    event.preventDefault()
    const url = link.href
    if (running.has(url)) return
    running.add(url)
    save(download, url, offeredName(link))
      .catch(() => {}) // its notice tells the user
      .finally(() => running.delete(url))
  }
  document.addEventListener('click', onClick, true)
  return () => document.removeEventListener('click', onClick, true)
}
