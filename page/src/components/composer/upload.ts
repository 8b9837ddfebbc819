// Uploading a file to the file server through `api_request`. The real File rides in
// `data`; the bridge moves its bytes natively as a multipart form, with progress and abort.
import '@/custom_globals'
import { decodeApiResponse, type ApiRequest } from '@/platform/apiRecords'
import { isRecord } from '@/platform/decode'
import { NativeError } from '@/platform/nativeErrors'
import { invoke, type InvokeOptions } from '@/platform/invoke'
import { fileServerUrl } from '@/settings'
import { logDebug, logError } from '@/utils/log'
import { sessionCookieHeader } from '@/utils/request'


/** `reason` is the technical detail, for the log; the user is told in a sentence of their own. */
export type UploadOutcome = { kind: 'uploaded'; url: string } | { kind: 'failed'; reason: string } | { kind: 'cancelled' }

export function buildUploadRequest(file: File, userId: string | undefined): ApiRequest {
  return {
    url: `${fileServerUrl}/file/upload`,
    method: 'post',
    headers: { 'Content-Type': 'multipart/form-data', ...sessionCookieHeader() },
    params: {},
    data: { file, userId: userId || 'default_user' },
  }
}

function messageOf(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined
}

/** What the reply of `api_request` to an upload means. */
export function readUploadReply(value: unknown): UploadOutcome {
  const decoded = decodeApiResponse(value)
  if (!decoded.ok) return { kind: 'failed', reason: `unreadable reply: ${decoded.error}` }
  const reply = decoded.value
  if (reply.success && reply.data !== null) {
    const body = reply.data
    const url = isRecord(body) ? messageOf(body.url) : undefined
    if (isRecord(body) && body.success === true && url !== undefined) return { kind: 'uploaded', url }
    return { kind: 'failed', reason: `refused by the file server: ${(isRecord(body) && messageOf(body.message)) || 'no message'}` }
  }
  if (reply.error === NativeError.CANCELLED) return { kind: 'cancelled' }
  return { kind: 'failed', reason: `request failed: ${[reply.error, reply.details].filter(Boolean).join(' / ') || 'no reason given'}` }
}

function textOfRejection(reason: unknown): string {
  if (reason instanceof Error) return reason.message
  return String(reason)
}

/** Uploads one file; never rejects. */
export async function uploadToFileServer(file: File, options: InvokeOptions = {}): Promise<UploadOutcome> {
  const request = buildUploadRequest(file, window.curUser)
  logDebug('上传请求:', request.url, { name: file.name, size: file.size, type: file.type })
  try {
    const reply = await invoke('api_request', { request }, options)
    logDebug('上传回复:', reply)
    return readUploadReply(reply)
  } catch (reason) {
    logError('上传图片到服务器失败:', reason)
    return { kind: 'failed', reason: `bridge rejected the call: ${textOfRejection(reason)}` }
  }
}
