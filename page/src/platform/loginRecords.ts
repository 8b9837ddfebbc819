import { isRecord, stringOrNull } from './decode'

/** The argument of the native command `login_api`: the login form as typed. */
export interface LoginRequest {
  region: string
  phone: string
  password: string
}

export interface LoginResult {
  id: string
  token: string
}

/** A business sign-in reply (`/user/login`, `/user/email_login`, `/user/login_qr`). */
export interface LoginResponse {
  code: number | string | null
  result: LoginResult | null
  message: string | null
}

function decodeLoginResult(value: unknown): LoginResult | null {
  if (!isRecord(value)) return null
  const { id, token } = value
  // Ids are strings on the wire; a numeric id is accepted as its decimal text.
  const idText = typeof id === 'string' ? id : typeof id === 'number' ? String(id) : null
  if (idText === null || idText === '' || typeof token !== 'string' || token === '') return null
  return { id: idText, token }
}

/** Reads a business envelope as a sign-in reply; anything unusable becomes null fields. */
export function decodeLoginResponse(value: unknown): LoginResponse {
  if (!isRecord(value)) return { code: null, result: null, message: null }
  const code = typeof value.code === 'number' || typeof value.code === 'string' ? value.code : null
  return { code, result: decodeLoginResult(value.result), message: stringOrNull(value.message) }
}

/** A sign-in reply that signed the user in: code 200 (number or text) and a usable result. */
export function signedInResult(response: LoginResponse): LoginResult | null {
  return String(response.code) === '200' ? response.result : null
}
