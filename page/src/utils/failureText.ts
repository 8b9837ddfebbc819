// A failed call as the user reads it: one sentence in their language. The particulars
// (curl's text, an address, a bridge rejection) go to the log only.
import { translate } from '@/lang'
import { NativeError } from '@/platform/nativeErrors'
import { logError } from './log'

export interface FailedReply {
  error?: string | null
  details?: string | null
}

const SENTENCES: Readonly<Record<string, string>> = {
  [NativeError.NETWORK]: 'errors.network',
  [NativeError.READING]: 'errors.badReply',
  [NativeError.INVALID]: 'errors.invalidRequest',
}

/** A failure whose message is already a sentence for the user. */
export class ReadableFailure extends Error {}

/** The sentence a rejection can show: its own when it is readable, else a general one (the reason logged). */
export function readableReason(context: string, rejection: unknown): string {
  return rejection instanceof ReadableFailure ? rejection.message : rejectionFailureText(context, rejection)
}

/** The sentence for a native reply with `success` false; its particulars are logged under `context`. */
export function replyFailureText(context: string, reply: FailedReply): string {
  logError(context, reply.error, reply.details)
  return translate(SENTENCES[reply.error ?? ''] ?? 'errors.unexpected')
}

/** The sentence for a call that rejected or threw; the reason is logged under `context`. */
export function rejectionFailureText(context: string, reason: unknown): string {
  logError(context, reason)
  return translate('errors.unexpected')
}
