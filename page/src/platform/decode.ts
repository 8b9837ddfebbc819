// Small helpers for decoders of wire records: wire data enters as `unknown`.

export type Decoded<T> = { ok: true; value: T } | { ok: false; error: string }

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

export function optionalString(value: unknown): string | null {
  return typeof value === 'string' ? value : null
}

export function stringArrayOrNull(value: unknown): string[] | null {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : null
}

export function stringMap(value: unknown): Record<string, string> {
  if (!isRecord(value)) return {}
  const map: Record<string, string> = {}
  for (const [name, entry] of Object.entries(value)) {
    if (typeof entry === 'string') map[name] = entry
  }
  return map
}
