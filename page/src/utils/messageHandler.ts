// Operations on message records that the composer's quoted reply needs: the preview text
// a quote carries, and the quoted reply's body.
import { ElMessage } from 'element-plus'
import { MessageType, ReferenceMessage, type Message, type Target } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { logDebug } from './log'
import { translate } from '@/lang'

const PREVIEW_LENGTH = 50

/** The fields of a message record that the handler reads; every one may be missing. */
export type QuotableMessage = Partial<Pick<Message, 'messageType' | 'senderUserId' | 'messageUId' | 'messageId'>> & {
  content?: unknown
}

function textOf(content: unknown): string {
  if (typeof content === 'string') return content
  return isRecord(content) && typeof content.content === 'string' ? content.content : ''
}

function fileNameOf(content: unknown): string {
  return isRecord(content) && typeof content.name === 'string' && content.name !== '' ? content.name : '未知'
}

export class MessageHandler {
  /** One short line that stands for the message, as a quote carries it. */
  static getMessagePreview(message: QuotableMessage | null | undefined): string {
    if (!message) return '[未知消息]'
    switch (message.messageType) {
      case MessageType.TEXT: {
        const text = textOf(message.content)
        return text.length > PREVIEW_LENGTH ? `${text.slice(0, PREVIEW_LENGTH)}...` : text
      }
      case MessageType.IMAGE:
        return '[图片]'
      case MessageType.FILE:
        return `[文件: ${fileNameOf(message.content)}]`
      case 'RC:VoiceMsg':
        return '[语音]'
      case 'RC:VideoMsg':
        return '[视频]'
      default:
        return `[${message.messageType ?? ''}]`
    }
  }

  /**
   * The body of a reply quoting `quoted`, or false (with a warning toast) when an argument
   * is missing. Sends nothing: the caller hands the body to the kit.
   */
  static sendReferenceMessage(
    conversation: Target | null | undefined,
    quoted: QuotableMessage | null | undefined,
    replyText: string,
  ): ReferenceMessage | false {
    if (!conversation || !quoted || !replyText) {
      ElMessage.warning(translate('conversation.incomplete'))
      return false
    }
    const body = new ReferenceMessage({
      referMsgUserId: quoted.senderUserId ?? '',
      referMsg: {
        content: MessageHandler.getMessagePreview(quoted),
        messageType: quoted.messageType || MessageType.TEXT,
      },
      referMsgUid: quoted.messageUId || (quoted.messageId ? String(quoted.messageId) : ''),
      content: replyText,
      objName: MessageType.TEXT,
    })
    logDebug('引用消息:', quoted, body)
    return body
  }
}
