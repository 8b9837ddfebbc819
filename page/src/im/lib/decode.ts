// Small decoding helpers: wire data enters as `unknown` and leaves as a typed record
// or as a readable reason why it was refused.

export type Decoded<T> = { ok: true; value: T } | { ok: false; error: string }

/** Thrown only inside decoders and caught by `decode`; never escapes this module's callers. */
class DecodeError extends Error {}

export type Decoder<T> = (raw: unknown) => T

/** Runs a decoder and turns its refusal into a value. */
export function decode<T>(raw: unknown, decoder: Decoder<T>): Decoded<T> {
  try {
    return { ok: true, value: decoder(raw) }
  } catch (error) {
    if (error instanceof DecodeError) return { ok: false, error: error.message }
    throw error
  }
}

export function fail(reason: string): never {
  throw new DecodeError(reason)
}

export function isRecord(raw: unknown): raw is Record<string, unknown> {
  return typeof raw === 'object' && raw !== null && !Array.isArray(raw)
}

export function record(raw: unknown, what: string): Record<string, unknown> {
  if (!isRecord(raw)) fail(`${what}: not an object`)
  return raw
}

export function string(raw: Record<string, unknown>, key: string): string {
  const value = raw[key]
  if (typeof value !== 'string') fail(`${key}: not a string`)
  return value
}

export function optionalString(raw: Record<string, unknown>, key: string): string | null {
  const value = raw[key]
  if (value === undefined || value === null) return null
  if (typeof value !== 'string') fail(`${key}: not a string`)
  return value
}

export function number(raw: Record<string, unknown>, key: string): number {
  const value = raw[key]
  if (typeof value !== 'number' || !Number.isFinite(value)) fail(`${key}: not a number`)
  return value
}

export function boolean(raw: Record<string, unknown>, key: string): boolean {
  const value = raw[key]
  if (typeof value !== 'boolean') fail(`${key}: not a boolean`)
  return value
}

/** False when absent; any other type than a boolean is refused. */
export function optionalBoolean(raw: Record<string, unknown>, key: string): boolean {
  return raw[key] === undefined ? false : boolean(raw, key)
}

export function list<T>(raw: Record<string, unknown>, key: string, item: Decoder<T>): T[] {
  const value = raw[key]
  if (!Array.isArray(value)) fail(`${key}: not a list`)
  return value.map(item)
}
