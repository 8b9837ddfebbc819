import { isRecord, stringMapOrEmpty, stringOrNull, stringsOrNull, type Decoded } from './decode'

export type HttpMethod = 'get' | 'post' | 'put' | 'patch' | 'delete'

/** The argument of the native command `api_request`. */
export interface ApiRequest {
  url: string
  method: HttpMethod
  headers: Record<string, string>
  cookies?: string[] | null
  params: Record<string, string>
  data: unknown
}

/** The reply of both native commands. */
export interface ApiResponse {
  success: boolean
  data: unknown
  headers: Record<string, string> | null
  cookies: string[] | null
  message: string | null
  error: string | null
  details: string | null
}

/** Reads a reply of `api_request` or `login_api`; only a non-object reply is refused. */
export function decodeApiResponse(value: unknown): Decoded<ApiResponse> {
  if (!isRecord(value)) return { ok: false, error: 'the reply of a native command is not an object' }
  return {
    ok: true,
    value: {
      success: value.success === true,
      data: value.data ?? null,
      headers: isRecord(value.headers) ? stringMapOrEmpty(value.headers) : null,
      cookies: stringsOrNull(value.cookies),
      message: stringOrNull(value.message),
      error: stringOrNull(value.error),
      details: stringOrNull(value.details),
    },
  }
}
