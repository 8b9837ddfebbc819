function isBlank(value: unknown): boolean {
  return value === null || value === undefined || value === ''
}

/**
 * Query text of an object: `key=value&` per non-blank value, `key[sub]=value&` for the
 * members of an object value, URI-component encoded, trailing `&` kept.
 */
export function tansParams(params: Record<string, unknown>): string {
  let result = ''
  for (const [key, value] of Object.entries(params)) {
    if (isBlank(value)) continue
    if (typeof value === 'object' && value !== null) {
      for (const [subKey, subValue] of Object.entries(value)) {
        if (isBlank(subValue)) continue
        result += `${encodeURIComponent(`${key}[${subKey}]`)}=${encodeURIComponent(String(subValue))}&`
      }
    } else {
      result += `${encodeURIComponent(key)}=${encodeURIComponent(String(value))}&`
    }
  }
  return result
}
