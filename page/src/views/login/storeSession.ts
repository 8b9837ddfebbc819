import type { LoginResult } from '@/platform/loginRecords'
import { setAuth, setCookies, setProcessedCookie, setToken, setUserId } from '@/utils/auth'
import { buildProcessedCookie, type CookieSeparator } from '@/utils/processedCookie'

/**
 * Stores what a sign-in yields: token, user id, the token again as `rong_auth_cookie`, and,
 * when the reply set cookies, the raw cookies and the processed cookie built from them.
 * A reply without cookies leaves the cookie keys as they were.
 */
export function storeSession(result: LoginResult, cookies: readonly string[] | null, separator: CookieSeparator): void {
  setToken(result.token)
  setUserId(result.id)
  setAuth(result.token)
  if (cookies !== null && cookies.length > 0) {
    setCookies(cookies)
    setProcessedCookie(buildProcessedCookie(cookies, separator))
  }
}
