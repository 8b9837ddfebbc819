const AUTH_COOKIE_NAME = 'rong_auth_cookie'

/** Phone sign-in joins pair and date with ";", e-mail sign-in with "; ". */
export type CookieSeparator = ';' | '; '

/**
 * The `Cookie` header text made from the sign-in reply's Set-Cookie strings: the
 * `rong_auth_cookie` pair, the separator, the expiry date without its weekday and ";".
 * Empty when no string holds both a pair and a date.
 */
export function buildProcessedCookie(cookies: readonly string[], separator: CookieSeparator): string {
  for (const cookie of cookies) {
    if (!cookie.includes(AUTH_COOKIE_NAME)) continue
    let pair = ''
    let date = ''
    for (const piece of cookie.split(';')) {
      if (piece.includes(AUTH_COOKIE_NAME)) {
        pair = piece.trim()
      } else if (piece.includes('GMT')) {
        const parts = piece.trim().split(',')
        date = parts.length >= 2 ? parts[1].trim() : piece.trim()
      }
    }
    if (pair !== '' && date !== '') return `${pair}${separator}${date};`
  }
  return ''
}
