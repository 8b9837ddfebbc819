import { maskValue } from './mask'

/** One debug line on the webview console; secret members of the value are masked first. */
export function logDebug(label: string, ...values: unknown[]): void {
  console.debug(label, ...values.map((value) => maskValue(value)))
}

/** A failure line on the webview console, masked like the debug lines. */
export function logError(label: string, ...values: unknown[]): void {
  console.error(label, ...values.map((value) => maskValue(value)))
}
