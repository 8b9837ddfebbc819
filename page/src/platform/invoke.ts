// The one door to the native host. The window shell injects the bridge at document
// start; tests replace this module with a fake.

type BridgeInvoke = (name: string, args: Record<string, unknown>) => Promise<unknown>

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
export function invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
  const bridge = window.__velmora
  if (bridge === undefined || typeof bridge.invoke !== 'function') {
    return Promise.reject(BRIDGE_ABSENT)
  }
  return bridge.invoke(name, args)
}
