import { maskValue } from './mask'

/** A value as it reads in a line: strings as they are, everything else in JSON. */
function textOf(value: unknown): string {
  if (typeof value === 'string') return value
  if (value instanceof Error) return value.stack ?? `${value.name}: ${value.message}`
  try {
    return JSON.stringify(value) ?? String(value)
  } catch {
    return String(value)
  }
}

/**
 * One debug line on the webview console, secret members of the values masked first. The line
 * is text: the console keeps the objects it is given alive for an inspector, which costs
 * every message that arrives about a tenth of a millisecond, and a kept object would show
 * its state of later rather than the one logged.
 */
export function logDebug(label: string, ...values: unknown[]): void {
  console.debug([label, ...values.map((value) => textOf(maskValue(value)))].join(' '))
}

/** A failure line on the webview console, masked like the debug lines. */
export function logError(label: string, ...values: unknown[]): void {
  console.error(label, ...values.map((value) => maskValue(value)))
}
