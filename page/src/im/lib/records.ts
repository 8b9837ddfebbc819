// The service's records (docs/im-protocol.md, "Records" and "Sync") and their decoders.
import {
  booleanField,
  flagField,
  listField,
  nullableStringField,
  numberField,
  recordOf,
  refuse,
  stringField,
} from '../../platform/decode'

export interface Target {
  conversationType: number
  targetId: string
}

export interface Message extends Target {
  messageUId: string
  messageId: number
  clientId: string | null
  senderUserId: string
  messageType: string
  content: Record<string, unknown>
  sentTime: number
  /** 1 sent by the viewer, 2 received. */
  messageDirection: number
  isPersisted: boolean
  isCounted: boolean
  isRecalled: boolean
  /** Sent by the service itself on behalf of the business server (group notices); no client can set it. */
  isSystemMessage: boolean
}

export interface Conversation extends Target {
  channelId: string
  latestMessage: Message | null
  unreadMessageCount: number
  hasMentioned: boolean
  isTop: boolean
  isDoNotDisturb: boolean
  operationTime: number
}

export type ImEvent =
  | { seq: number; type: 'message'; message: Message }
  | { seq: number; type: 'recall'; message: Message }
  | { seq: number; type: 'delete'; conversationType: number; targetId: string; messageUIds: string[] }
  | { seq: number; type: 'conversation'; conversation: Conversation }
  | { seq: number; type: 'remove'; conversationType: number; targetId: string }
  /** A type this client does not know yet: applied as a no-op so that `seq` still advances. */
  | { seq: number; type: 'unknown' }

/** A conversation as it starts: no messages, nothing unread, neither pinned nor muted. */
export function newConversation({ conversationType, targetId }: Target): Conversation {
  return {
    conversationType,
    targetId,
    channelId: '',
    latestMessage: null,
    unreadMessageCount: 0,
    hasMentioned: false,
    isTop: false,
    isDoNotDisturb: false,
    operationTime: 0,
  }
}

/** Identifies a conversation in maps: "type:targetId". */
export function targetKey(target: Target): string {
  return `${target.conversationType}:${target.targetId}`
}

export function decodeMessage(raw: unknown): Message {
  const r = recordOf(raw, 'message')
  return {
    messageUId: stringField(r, 'messageUId'),
    messageId: numberField(r, 'messageId'),
    clientId: nullableStringField(r, 'clientId'),
    conversationType: numberField(r, 'conversationType'),
    targetId: stringField(r, 'targetId'),
    senderUserId: stringField(r, 'senderUserId'),
    messageType: stringField(r, 'messageType'),
    content: recordOf(r.content, 'content'),
    sentTime: numberField(r, 'sentTime'),
    messageDirection: numberField(r, 'messageDirection'),
    isPersisted: booleanField(r, 'isPersisted'),
    isCounted: booleanField(r, 'isCounted'),
    isRecalled: booleanField(r, 'isRecalled'),
    isSystemMessage: flagField(r, 'isSystemMessage'),
  }
}

export function decodeConversation(raw: unknown): Conversation {
  const r = recordOf(raw, 'conversation')
  return {
    conversationType: numberField(r, 'conversationType'),
    targetId: stringField(r, 'targetId'),
    channelId: typeof r.channelId === 'string' ? r.channelId : '',
    latestMessage: r.latestMessage === null || r.latestMessage === undefined ? null : decodeMessage(r.latestMessage),
    unreadMessageCount: numberField(r, 'unreadMessageCount'),
    hasMentioned: booleanField(r, 'hasMentioned'),
    isTop: booleanField(r, 'isTop'),
    isDoNotDisturb: booleanField(r, 'isDoNotDisturb'),
    operationTime: numberField(r, 'operationTime'),
  }
}

function decodeUId(raw: unknown): string {
  if (typeof raw !== 'string') refuse('messageUIds: not a list of strings')
  return raw
}

export function decodeEvent(raw: unknown): ImEvent {
  const r = recordOf(raw, 'event')
  const seq = numberField(r, 'seq')
  switch (r.type) {
    case 'message':
    case 'recall':
      return { seq, type: r.type, message: decodeMessage(r.message) }
    case 'delete':
      return {
        seq,
        type: 'delete',
        conversationType: numberField(r, 'conversationType'),
        targetId: stringField(r, 'targetId'),
        messageUIds: listField(r, 'messageUIds', decodeUId),
      }
    case 'conversation':
      return { seq, type: 'conversation', conversation: decodeConversation(r.conversation) }
    case 'remove':
      return { seq, type: 'remove', conversationType: numberField(r, 'conversationType'), targetId: stringField(r, 'targetId') }
    default:
      if (typeof r.type !== 'string') refuse('type: not a string')
      return { seq, type: 'unknown' }
  }
}

export interface SyncPage {
  events: ImEvent[]
  more: boolean
  seq: number
}

export function decodeSyncPage(raw: unknown): SyncPage {
  const r = recordOf(raw, 'sync')
  return { events: listField(r, 'events', decodeEvent), more: booleanField(r, 'more'), seq: numberField(r, 'seq') }
}

export function decodeConnectAnswer(raw: unknown): { userId: string; seq: number } {
  const r = recordOf(raw, 'connect')
  return { userId: stringField(r, 'userId'), seq: numberField(r, 'seq') }
}

export function decodeConversationPage(raw: unknown): { conversations: Conversation[]; hasMore: boolean } {
  const r = recordOf(raw, 'conversation list')
  return { conversations: listField(r, 'conversations', decodeConversation), hasMore: booleanField(r, 'hasMore') }
}

export function decodeHistoryPage(raw: unknown): { messages: Message[]; hasMore: boolean } {
  const r = recordOf(raw, 'history')
  return { messages: listField(r, 'messages', decodeMessage), hasMore: booleanField(r, 'hasMore') }
}

export function decodeMessageAnswer(raw: unknown): Message {
  return decodeMessage(recordOf(raw, 'answer').message)
}

export function decodeConversationAnswer(raw: unknown): Conversation {
  return decodeConversation(recordOf(raw, 'answer').conversation)
}
