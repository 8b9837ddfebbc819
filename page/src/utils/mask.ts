// Masks secrets before a value reaches a console line: passwords, tokens and cookie values.

export const MASK = '***'

const SECRET_MEMBERS = new Set(['password', 'rong_auth_cookie'])
// `token`, `tempToken`, `Admin-Token`: a QR code's temporary token signs in whoever presents it first.
const TOKEN_NAME = /token$/i
// A token carried in a query string, as in `/user/qrcode/check?tempToken=…`.
const TOKEN_PARAMETER = /([?&][^=&#\s]*token=)[^&#\s]*/gi
const COOKIE_MEMBERS = new Set(['cookie', 'set-cookie'])
const COOKIE_LIST_MEMBERS = new Set(['cookies'])
const COOKIE_ATTRIBUTES = new Set(['path', 'domain', 'expires', 'max-age', 'samesite', 'secure', 'httponly', 'priority'])

/** Replaces the value of every `name=value` pair of a cookie text; names and attributes stay visible. */
export function maskCookieText(text: string): string {
  return text
    .split(';')
    .map((piece) => {
      const equals = piece.indexOf('=')
      if (equals < 0) return piece
      const name = piece.slice(0, equals)
      return COOKIE_ATTRIBUTES.has(name.trim().toLowerCase()) ? piece : `${name}=${MASK}`
    })
    .join(';')
}

function maskMember(name: string, value: unknown, depth: number): unknown {
  const lowerName = name.toLowerCase()
  const isSecret = SECRET_MEMBERS.has(lowerName) || TOKEN_NAME.test(name)
  if (isSecret && value !== null && value !== undefined) return MASK
  if (COOKIE_MEMBERS.has(lowerName) && typeof value === 'string') return maskCookieText(value)
  if (COOKIE_LIST_MEMBERS.has(lowerName) && Array.isArray(value)) {
    return value.map((entry) => (typeof entry === 'string' ? maskCookieText(entry) : maskValue(entry, depth + 1)))
  }
  return maskValue(value, depth + 1)
}

const MAX_DEPTH = 32

/** A copy of the value with secret members masked at any depth; the original is untouched. */
export function maskValue(value: unknown, depth = 0): unknown {
  if (depth > MAX_DEPTH) return '[…]'
  if (typeof value === 'string') return value.replace(TOKEN_PARAMETER, `$1${MASK}`)
  if (Array.isArray(value)) return value.map((entry) => maskValue(entry, depth + 1))
  if (typeof value === 'object' && value !== null) {
    if (value instanceof Error) return value
    const masked: Record<string, unknown> = {}
    for (const [name, member] of Object.entries(value)) masked[name] = maskMember(name, member, depth)
    return masked
  }
  return value
}
