// Download links save into the user's Downloads folder, by the window shell: WebKit would
// otherwise hand them, like any web link, to the system browser. Every such link goes through
// here, the kit's file messages and the image viewer's button alike, since a script's
// link.click() dispatches a click too. Outside the native window links keep their default.
import { logError } from '@/utils/log'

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

function save(download: (url: string, name: string) => Promise<string>, link: HTMLAnchorElement): void {
  const saving = download(link.href, offeredName(link))
  import('./downloadNotice').then(
    ({ announceDownload }) => announceDownload(saving),
    (error: unknown) => {
      saving.catch(() => {})
      logError('下载提示加载失败', error)
    },
  )
}

/** Takes over clicks on http(s) download links for the rest of the page's life; returns the removal. */
export function installDownloadLinks(): () => void {
  const download = window.__velmora?.download
  if (download === undefined) return () => {}
  const onClick = (event: MouseEvent) => {
    const link = downloadLinkOf(event)
    if (link === null) return
    event.preventDefault()
    save(download, link)
  }
  document.addEventListener('click', onClick, true)
  return () => document.removeEventListener('click', onClick, true)
}
