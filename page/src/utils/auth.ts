// The sign-in state kept in the webview's local storage. A later sign-in overwrites only
// what its way writes; signing out removes it all.

export const TOKEN_KEY = 'Admin-Token'
const USER_ID_KEY = 'user-key'
export const AUTH_COOKIE_KEY = 'rong_auth_cookie'
const COOKIES_KEY = 'rong_auth_cookies'
const PROCESSED_COOKIE_KEY = 'rong_processed_cookie'
/** Set when the user ticked auto sign-in; only a flag, the session itself is the keys above. */
export const AUTO_SIGN_IN_KEY = 'velmora-auto-sign-in'

function read(key: string): string | undefined {
  return localStorage.getItem(key) ?? undefined
}

/** The IM token of the last sign-in. */
export function getToken(): string | undefined {
  return read(TOKEN_KEY)
}

export function setToken(token: string): void {
  localStorage.setItem(TOKEN_KEY, token)
}

/** The business user id of the last sign-in. */
export function getUserId(): string | undefined {
  return read(USER_ID_KEY)
}

export function setUserId(userId: string): void {
  localStorage.setItem(USER_ID_KEY, userId)
}

export function getAuth(): string | undefined {
  return read(AUTH_COOKIE_KEY)
}

export function setAuth(value: string): void {
  localStorage.setItem(AUTH_COOKIE_KEY, value)
}

/** Keeps the raw cookie strings of the latest reply that carried any, as JSON text. */
export function setCookies(cookies: readonly string[]): void {
  localStorage.setItem(COOKIES_KEY, JSON.stringify(cookies))
}

/** The text sent as the `Cookie` header of business calls; may be empty. */
export function getProcessedCookie(): string | undefined {
  return read(PROCESSED_COOKIE_KEY)
}

export function setProcessedCookie(cookie: string): void {
  localStorage.setItem(PROCESSED_COOKIE_KEY, cookie)
}

/** A later start goes straight to the signed-in screens while the stored session lasts. */
export function isAutoSignIn(): boolean {
  return localStorage.getItem(AUTO_SIGN_IN_KEY) === '1'
}

export function setAutoSignIn(isOn: boolean): void {
  if (isOn) localStorage.setItem(AUTO_SIGN_IN_KEY, '1')
  else localStorage.removeItem(AUTO_SIGN_IN_KEY)
}

/** Forgets the signed-in session: token, user id, cookies and the auto sign-in flag. */
export function clearSession(): void {
  for (const key of [TOKEN_KEY, USER_ID_KEY, AUTH_COOKIE_KEY, COOKIES_KEY, PROCESSED_COOKIE_KEY, AUTO_SIGN_IN_KEY]) {
    localStorage.removeItem(key)
  }
}
