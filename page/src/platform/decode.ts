// Decoding of wire data: everything from the native commands, the business server and the
// IM service enters as `unknown` and leaves as a typed record, or as a reason why not.
//
// Two kinds of readers, named by what they do with a value of the wrong type:
//   `...Field` readers take one field of a record and refuse the whole record (inside
//   `decode`, which turns the refusal into a value);
//   `...OrNull` / `...OrEmpty` readers never refuse: a wrong value reads as nothing.

export type Decoded<T> = { ok: true; value: T } | { ok: false; error: string }

export type Decoder<T> = (raw: unknown) => T

/** Thrown only by `refuse` and caught by `decode`; never reaches a caller of `decode`. */
class DecodeError extends Error {}

/** Runs a decoder and turns its refusal into a value. */
export function decode<T>(raw: unknown, decoder: Decoder<T>): Decoded<T> {
  try {
    return { ok: true, value: decoder(raw) }
  } catch (error) {
    if (error instanceof DecodeError) return { ok: false, error: error.message }
    throw error
  }
}

/** Refuses the record being decoded; only inside a decoder run by `decode`. */
export function refuse(reason: string): never {
  throw new DecodeError(reason)
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** `raw` as a record; `what` names it in the refusal. */
export function recordOf(raw: unknown, what: string): Record<string, unknown> {
  if (!isRecord(raw)) refuse(`${what}: not an object`)
  return raw
}

export function stringField(raw: Record<string, unknown>, key: string): string {
  const value = raw[key]
  if (typeof value !== 'string') refuse(`${key}: not a string`)
  return value
}

/** Null when the field is absent or null. */
export function nullableStringField(raw: Record<string, unknown>, key: string): string | null {
  const value = raw[key]
  if (value === undefined || value === null) return null
  return stringField(raw, key)
}

/** A finite number. */
export function numberField(raw: Record<string, unknown>, key: string): number {
  const value = raw[key]
  if (typeof value !== 'number' || !Number.isFinite(value)) refuse(`${key}: not a number`)
  return value
}

export function booleanField(raw: Record<string, unknown>, key: string): boolean {
  const value = raw[key]
  if (typeof value !== 'boolean') refuse(`${key}: not a boolean`)
  return value
}

/** False when the field is absent. */
export function flagField(raw: Record<string, unknown>, key: string): boolean {
  return raw[key] === undefined ? false : booleanField(raw, key)
}

/** A list whose every item `item` decodes. */
export function listField<T>(raw: Record<string, unknown>, key: string, item: Decoder<T>): T[] {
  const value = raw[key]
  if (!Array.isArray(value)) refuse(`${key}: not a list`)
  return value.map(item)
}

export function stringOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null
}

/** The strings of a list (other items are left out); null when it is no list. */
export function stringsOrNull(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : null
}

/** The string-valued entries of a record; empty when it is no record. */
export function stringMapOrEmpty(value: unknown): Record<string, string> {
  if (!isRecord(value)) return {}
  const map: Record<string, string> = {}
  for (const [name, entry] of Object.entries(value)) {
    if (typeof entry === 'string') map[name] = entry
  }
  return map
}
