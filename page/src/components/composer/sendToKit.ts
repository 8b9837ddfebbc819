// The one way the composer hands a message over: the kit core when the conversation screen
// has published it, else the IM library. A result other than success becomes an error.
import '@/custom_globals'
import * as RongIMLib from '@/im/lib'
import type { BaseMessage, Message, Target } from '@/im/lib'
import { logError } from '@/utils/log'

export async function sendMessageToKit(target: Target, message: BaseMessage): Promise<Message | undefined> {
  const conversation = { conversationType: target.conversationType, targetId: target.targetId }
  try {
    const kit = window.norvik
    const result = await (kit ? kit.sendMessage(conversation, message) : RongIMLib.sendMessage(conversation, message))
    if (result.code !== 0) throw new Error(result.msg || `发送失败 (${result.code})`)
    return result.data
  } catch (error) {
    logError('发送消息出错:', error)
    throw error
  }
}

export function errorText(error: unknown): string {
  return error instanceof Error && error.message !== '' ? error.message : '未知错误'
}
