// The one way the composer hands a message over: the kit core when the conversation screen
// has published it, else the IM library. A result other than success becomes an error.
import '@/custom_globals'
import { SendErrorCode, type PrepareMessage } from '@/im/kit'
import * as RongIMLib from '@/im/lib'
import type { BaseMessage, ImResult, Message, Target } from '@/im/lib'
import { translate } from '@/lang'
import { logError } from '@/utils/log'

function bareTarget(target: Target): Target {
  return { conversationType: target.conversationType, targetId: target.targetId }
}

export async function sendMessageToKit(target: Target, message: BaseMessage): Promise<Message | undefined> {
  try {
    const kit = window.norvik
    const result = await (kit ? kit.sendMessage(bareTarget(target), message) : RongIMLib.sendMessage(bareTarget(target), message))
    if (result.code !== 0) throw new Error(result.msg || `send failed (${result.code})`)
    return result.data
  } catch (error) {
    logError('发送消息出错:', error)
    throw error
  }
}

/** How a send with an upload ended: sent, ended by its own preparation (already reported), or failed. */
export type PreparedOutcome = { kind: 'sent' } | { kind: 'ended' } | { kind: 'failed'; reason: string }

/**
 * A message that needs an upload first: the kit shows `placeholder` at once with the
 * upload's progress, a cancel and, on failure, a resend.
 */
export async function sendPreparedToKit(target: Target, placeholder: BaseMessage, prepare: PrepareMessage): Promise<PreparedOutcome> {
  const kit = window.norvik
  let result: ImResult<Message>
  if (kit) {
    result = await kit.sendPreparedMessage(bareTarget(target), placeholder, prepare)
  } else {
    const message = await prepare(() => {}, new AbortController().signal)
    if (message === null) return { kind: 'ended' }
    result = await RongIMLib.sendMessage(bareTarget(target), message)
  }
  if (result.code === 0) return { kind: 'sent' }
  if (result.code === SendErrorCode.NOT_PREPARED || result.code === SendErrorCode.CANCELLED) return { kind: 'ended' }
  return { kind: 'failed', reason: result.msg || `send failed (${result.code})` }
}

/** The message of a failure, for a line that shows it. */
export function errorText(error: unknown): string {
  return error instanceof Error && error.message !== '' ? error.message : translate('errors.unknown')
}
