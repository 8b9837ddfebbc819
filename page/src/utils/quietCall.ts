// A business call outside the request client, for callers that decide themselves what the
// user sees: a 5001 here must not open the re-login prompt, and a failure shows no toast.
import { decodeApiResponse, type HttpMethod } from '@/platform/apiRecords'
import { isRecord } from '@/platform/decode'
import { invoke } from '@/platform/invoke'
import { logError } from '@/utils/log'
import { buildApiRequest } from '@/utils/request'

/** The reply's business envelope, or null when no envelope came (logged). Never rejects. */
export async function quietCall(url: string, method: HttpMethod): Promise<Record<string, unknown> | null> {
  try {
    const reply = decodeApiResponse(await invoke('api_request', { request: buildApiRequest({ url, method }) }))
    if (reply.ok && isRecord(reply.value.data)) return reply.value.data
    logError('业务请求没有回复:', url, reply.ok ? reply.value.error : reply.error)
  } catch (error) {
    logError('业务请求失败:', url, error)
  }
  return null
}
