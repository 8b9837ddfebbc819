// What the user sees of a download: while it runs, a row in the download tray with its progress
// and a cancel button; when it ends, a toast of the saved name (with a button that shows the
// file in its folder) or of why it failed. Loaded with the first download, apart from the link
// handling, which is loaded at boot.
import { ElMessage } from 'element-plus'
import { createApp, h, reactive } from 'vue'
import DownloadSavedToast from '@/components/DownloadSavedToast.vue'
import DownloadTray from '@/components/DownloadTray.vue'
import { translate } from '@/lang'
import { logError } from '@/utils/log'
import type { ProgressSink, StartedDownload } from './downloads'
import type { DownloadFailure } from './invoke'

/** One download as the tray shows it. */
export interface TrayRow {
  id: number
  name: string
  received: number
  /** 0 while the size is unknown. */
  total: number
  cancel(): void
}

const REASON_KEYS: Record<string, string> = {
  link: 'download.reasonLink',
  status: 'download.reasonStatus',
  folder: 'download.reasonFolder',
  network: 'download.reasonNetwork',
  bridge: 'download.reasonBridge',
}

/** Why a download failed, in the user's language; the shell's particulars go to the log. */
function failureText(failure: unknown): string {
  const { reason, detail } = (failure ?? {}) as Partial<DownloadFailure>
  const isKnown = typeof reason === 'string' && Object.hasOwn(REASON_KEYS, reason)
  return translate(isKnown ? REASON_KEYS[reason] : REASON_KEYS.bridge, { detail: typeof detail === 'string' ? detail : '' })
}

function isCancelled(failure: unknown): boolean {
  return (failure as Partial<DownloadFailure> | null)?.reason === 'cancelled'
}

// Long enough to reach for the button.
const SAVED_TOAST_MS = 6000

function announceSaved(name: string): void {
  const text = translate('download.saved', { name })
  const showDownload = window.__velmora?.showDownload
  if (showDownload === undefined) {
    ElMessage.success(text)
    return
  }
  const show = () => {
    showDownload(name).catch((reason: unknown) => {
      logError('下载的文件无法显示', name, reason)
      ElMessage.error(translate('download.showFailed'))
    })
  }
  ElMessage.success({
    message: h(DownloadSavedToast, { text, showLabel: translate('download.show'), onShow: show }),
    duration: SAVED_TOAST_MS,
  })
}

function createTray(): TrayRow[] {
  const rows = reactive<TrayRow[]>([])
  const host = document.createElement('div')
  document.body.append(host)
  createApp(DownloadTray, { rows }).mount(host)
  return rows
}

let tray: TrayRow[] | null = null
let nextId = 1

/**
 * Follows `download` until it ends: its row appears with the first progress report (a file
 * that comes at once shows none) and goes when it ends, and a toast tells how it ended.
 * Returns where its progress reports go.
 */
export function followDownload(download: StartedDownload): ProgressSink {
  const id = nextId++
  const rows = (tray ??= createTray())
  let row: TrayRow | undefined
  let isOver = false
  const end = () => {
    isOver = true
    const at = rows.findIndex((shown) => shown.id === id)
    if (at >= 0) rows.splice(at, 1)
  }
  download.saving.then(
    (name) => {
      end()
      announceSaved(name)
    },
    (failure: unknown) => {
      end()
      if (isCancelled(failure)) {
        ElMessage.info(translate('download.cancelled', { name: download.name }))
        return
      }
      logError('下载失败', download.name, failure)
      ElMessage.error(translate('download.failed', { reason: failureText(failure) }))
    },
  )
  return (received, total) => {
    if (isOver) return
    if (row === undefined) {
      rows.push({ id, name: download.name, received, total, cancel: () => download.cancel() })
      row = rows.at(-1)
      return
    }
    row.received = received
    row.total = total
  }
}
