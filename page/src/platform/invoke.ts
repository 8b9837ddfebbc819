// The one door to the native host. The window shell injects the bridge at document
// start; tests replace this module with a fake.

/** What a long call (an upload) may ask for: progress reports and a way to abort it. */
export interface InvokeOptions {
  onProgress?: (sent: number, total: number) => void
  signal?: AbortSignal
}

type BridgeInvoke = (name: string, args: Record<string, unknown>, options?: InvokeOptions) => Promise<unknown>

interface NativeBridge {
  invoke: BridgeInvoke
  /** A screenshot taken through the desktop: a PNG File, or null when none is offered or the user cancelled. */
  takeScreenshot?: () => Promise<File | null>
}

declare global {
  interface Window {
    __velmora?: NativeBridge
  }
}

export const BRIDGE_ABSENT = '原生桥不可用: 页面不在 velmora 窗口中运行'

/**
 * Calls a native command. The reply enters as `unknown`: callers pass it through a decoder.
 * Rejects with the bridge's own text, or with BRIDGE_ABSENT outside the native window.
 */
export function invoke(name: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<unknown> {
  const bridge = window.__velmora
  if (bridge === undefined || typeof bridge.invoke !== 'function') {
    return Promise.reject(BRIDGE_ABSENT)
  }
  return options === undefined ? bridge.invoke(name, args) : bridge.invoke(name, args, options)
}
