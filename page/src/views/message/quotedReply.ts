// The body of a quoted reply, from the quoted message and the reply text.
import { MessageType, ReferenceMessage, type Message } from '@/im/lib'
import { isRecord } from '@/platform/decode'

const QUOTE_LENGTH = 50

/** The quoted message's text as the reply carries it: 50 characters, then "...". */
export function quotedText(message: Message): string {
  const content: unknown = message.content
  const text = isRecord(content) && typeof content.content === 'string' ? content.content : ''
  return text.length > QUOTE_LENGTH ? `${text.slice(0, QUOTE_LENGTH)}...` : text
}

export function buildQuotedReply(quoted: Message, reply: string): ReferenceMessage {
  return new ReferenceMessage({
    referMsgUserId: quoted.senderUserId ?? '',
    referMsg: { content: quotedText(quoted), messageType: quoted.messageType || MessageType.TEXT },
    referMsgUid: quoted.messageUId || (quoted.messageId ? String(quoted.messageId) : ''),
    content: reply,
    objName: MessageType.TEXT,
  })
}
