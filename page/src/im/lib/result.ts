// The reply shape of every library call: code 0 with data, or a failure code with a text.
import { ErrorCode } from './constants'
import type { Answer } from './connection'
import { decode, type Decoder } from '../../platform/decode'

export type ImResult<T> = { code: 0; msg: string; data: T } | { code: number; msg: string; data?: undefined }

export function success<T>(data: T): ImResult<T> {
  return { code: ErrorCode.SUCCESS, msg: '', data }
}

export function failure<T>(code: number, msg: string): ImResult<T> {
  return { code, msg }
}

/** Turns a service answer into a result, decoding its payload. */
export function fromAnswer<T>(answer: Answer, decoder: Decoder<T>): ImResult<T> {
  if (!answer.ok) return failure(answer.code, answer.message)
  const decoded = decode(answer.result, decoder)
  return decoded.ok ? success(decoded.value) : failure(ErrorCode.BAD_ANSWER, decoded.error)
}
