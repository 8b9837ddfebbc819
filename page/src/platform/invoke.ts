// The one door to the native host. The window shell injects the bridge at document
// start; tests replace this module with a fake.

/** Optional companions of a call: progress of its request body, and a way to abort it. */
export interface InvokeOptions {
  /** Bytes of the request body sent so far and its total; a few times a second and once at the end. */
  onProgress?: (sent: number, total: number) => void
  /** Aborting resolves the call with `success` false and `error` `NativeError.CANCELLED`. */
  signal?: AbortSignal
}

/** Optional companions of a download: how far it is, and a way to cancel it. */
export interface DownloadOptions {
  /** Bytes received so far and the file's size (0 while unknown); a few times a second. */
  onProgress?: (received: number, total: number) => void
  /** Aborting stops the download; it then rejects with reason 'cancelled' and leaves no file. */
  signal?: AbortSignal
}

/** Why a download saved no file; `detail` is the shell's particulars, for the log. */
export type DownloadFailureReason = 'link' | 'status' | 'folder' | 'network' | 'cancelled' | 'bridge'
export interface DownloadFailure extends Error {
  reason: DownloadFailureReason | string
  detail: string
}

type BridgeInvoke = (name: string, args: Record<string, unknown>, options?: InvokeOptions) => Promise<unknown>

/** A desktop notification; `tag` names its conversation, and a new one with the same tag replaces the old. */
export interface DesktopNotification {
  tag: string
  title: string
  body: string
}

export interface NativeBridge {
  invoke: BridgeInvoke
  /** A screenshot taken through the desktop: a PNG File, or null when none is offered or the user cancelled. */
  takeScreenshot?: () => Promise<File | null>
  /**
   * Saves the http(s) `url` into the user's Downloads folder: resolves with the file name it was
   * saved under (never over another file), rejects with a `DownloadFailure`.
   */
  download?: (url: string, name: string, options?: DownloadOptions) => Promise<string>
  /** Shows a file that `download` saved, by the name it resolved with, in the user's file manager. */
  showDownload?: (name: string) => Promise<void>
  // The desktop features below never throw and never block; older shells lack them.
  notify?: (notification: DesktopNotification) => void
  withdrawNotification?: (tag: string) => void
  /** The window title and the launcher badge. */
  setUnreadCount?: (count: number) => void
}

declare global {
  interface Window {
    __velmora?: NativeBridge
  }
}

export const BRIDGE_ABSENT = 'the native bridge is missing: the page is not running in the velmora window'

/**
 * Calls a native command. The reply enters as `unknown`: callers pass it through a decoder.
 * Files and Blobs inside `args` reach the native side as files (see docs/bridge.md).
 * Rejects with the bridge's own text, or with BRIDGE_ABSENT outside the native window.
 */
export function invoke(name: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<unknown> {
  const bridge = window.__velmora
  if (bridge === undefined || typeof bridge.invoke !== 'function') {
    return Promise.reject(BRIDGE_ABSENT)
  }
  return options === undefined ? bridge.invoke(name, args) : bridge.invoke(name, args, options)
}
