// The service's records (docs/im-protocol.md, "Records" and "Sync") and their decoders.
import { boolean, fail, list, number, optionalBoolean, optionalString, record, string } from './decode'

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
  const r = record(raw, 'message')
  return {
    messageUId: string(r, 'messageUId'),
    messageId: number(r, 'messageId'),
    clientId: optionalString(r, 'clientId'),
    conversationType: number(r, 'conversationType'),
    targetId: string(r, 'targetId'),
    senderUserId: string(r, 'senderUserId'),
    messageType: string(r, 'messageType'),
    content: record(r.content, 'content'),
    sentTime: number(r, 'sentTime'),
    messageDirection: number(r, 'messageDirection'),
    isPersisted: boolean(r, 'isPersisted'),
    isCounted: boolean(r, 'isCounted'),
    isRecalled: boolean(r, 'isRecalled'),
    isSystemMessage: optionalBoolean(r, 'isSystemMessage'),
  }
}

export function decodeConversation(raw: unknown): Conversation {
  const r = record(raw, 'conversation')
  return {
    conversationType: number(r, 'conversationType'),
    targetId: string(r, 'targetId'),
    channelId: typeof r.channelId === 'string' ? r.channelId : '',
    latestMessage: r.latestMessage === null || r.latestMessage === undefined ? null : decodeMessage(r.latestMessage),
    unreadMessageCount: number(r, 'unreadMessageCount'),
    hasMentioned: boolean(r, 'hasMentioned'),
    isTop: boolean(r, 'isTop'),
    isDoNotDisturb: boolean(r, 'isDoNotDisturb'),
    operationTime: number(r, 'operationTime'),
  }
}

function decodeUId(raw: unknown): string {
  if (typeof raw !== 'string') fail('messageUIds: not a list of strings')
  return raw
}

export function decodeEvent(raw: unknown): ImEvent {
  const r = record(raw, 'event')
  const seq = number(r, 'seq')
  switch (r.type) {
    case 'message':
    case 'recall':
      return { seq, type: r.type, message: decodeMessage(r.message) }
    case 'delete':
      return {
        seq,
        type: 'delete',
        conversationType: number(r, 'conversationType'),
        targetId: string(r, 'targetId'),
        messageUIds: list(r, 'messageUIds', decodeUId),
      }
    case 'conversation':
      return { seq, type: 'conversation', conversation: decodeConversation(r.conversation) }
    case 'remove':
      return { seq, type: 'remove', conversationType: number(r, 'conversationType'), targetId: string(r, 'targetId') }
    default:
      if (typeof r.type !== 'string') fail('type: not a string')
      return { seq, type: 'unknown' }
  }
}

export interface SyncPage {
  events: ImEvent[]
  more: boolean
  seq: number
}

export function decodeSyncPage(raw: unknown): SyncPage {
  const r = record(raw, 'sync')
  return { events: list(r, 'events', decodeEvent), more: boolean(r, 'more'), seq: number(r, 'seq') }
}

export function decodeConnectAnswer(raw: unknown): { userId: string; seq: number } {
  const r = record(raw, 'connect')
  return { userId: string(r, 'userId'), seq: number(r, 'seq') }
}

export function decodeConversationPage(raw: unknown): { conversations: Conversation[]; hasMore: boolean } {
  const r = record(raw, 'conversation list')
  return { conversations: list(r, 'conversations', decodeConversation), hasMore: boolean(r, 'hasMore') }
}

export function decodeHistoryPage(raw: unknown): { messages: Message[]; hasMore: boolean } {
  const r = record(raw, 'history')
  return { messages: list(r, 'messages', decodeMessage), hasMore: boolean(r, 'hasMore') }
}

export function decodeMessageAnswer(raw: unknown): Message {
  return decodeMessage(record(raw, 'answer').message)
}

export function decodeConversationAnswer(raw: unknown): Conversation {
  return decodeConversation(record(raw, 'answer').conversation)
}
