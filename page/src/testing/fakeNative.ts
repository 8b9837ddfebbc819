// A stand-in for the native commands: routes each `api_request` call to a handler by path.
import type { ApiRequest, ApiResponse } from '@/platform/apiRecords'

export function reply(data: unknown, extra: Partial<ApiResponse> = {}): ApiResponse {
  return { success: true, data, headers: {}, cookies: null, message: null, error: null, details: null, ...extra }
}

export function envelope(code: unknown, result: unknown = null, message: string | null = null): ApiResponse {
  return reply({ code, result, message })
}

export type Route = (request: ApiRequest) => ApiResponse | Promise<ApiResponse>

/** The `request` argument of a recorded invoke call. */
export function apiRequestOf(args: unknown): ApiRequest {
  return (args as { request: ApiRequest }).request
}

/** A fake `invoke` serving `api_request` by URL path (query excluded). */
export function fakeApi(routes: Record<string, Route>) {
  return async (name: string, args: Record<string, unknown>): Promise<unknown> => {
    if (name !== 'api_request') throw `Command ${name} not found`
    const request = apiRequestOf(args)
    const path = new URL(request.url).pathname
    const route = routes[path]
    if (route === undefined) throw new Error(`no fake route for ${path}`)
    return route(request)
  }
}
