// The IM library's public surface (`RongIMLib`): one client per page, set up by `init`.
import { imServiceUrl } from '../../settings'
import { ImClient } from './client'
import { ErrorCode } from './constants'
import type { SocketFactory } from './connection'
import { log, setLogOutputLevel } from './logger'
import { toWireContent, type BaseMessage } from './messages'
import * as operations from './operations'
import type { Conversation, Message, Target } from './records'
import { failure, type ImResult } from './result'
import { localSeqStore, type SeqStore } from './seq_store'

export { ConversationType, ErrorCode, MentionedType, MessageType } from './constants'
export { BaseMessage, FileMessage, ImageMessage, ReferenceMessage, TextMessage, defineMessageClass } from './messages'
export type { FileContent, ImageContent, MentionedInfo, MessageClass, ReferenceContent, TextContent } from './messages'
export type { Conversation, ImEvent, Message, Target } from './records'
export { newConversation, targetKey } from './records'
export { newClientId } from './client'
export type { ConnectionStatus, ImClient } from './client'
export type { ImResult } from './result'
export type { MessageSearch } from './operations'
export { operations }

export interface InitOption {
  appkey: string
  logOutputLevel?: number
  /** The IM service's WebSocket address; the deployment's setting when absent. */
  serviceUrl?: string
  makeSocket?: SocketFactory
  seqStore?: SeqStore
  reconnectDelayMs?: (attempt: number) => number
}

let client: ImClient | null = null

/** Sets the library up; a second call is ignored. */
export function init(option: InitOption): void {
  if (client !== null) return
  setLogOutputLevel(option.logOutputLevel ?? 2)
  client = new ImClient({
    url: option.serviceUrl ?? imServiceUrl,
    appKey: option.appkey,
    seqStore: option.seqStore ?? localSeqStore(option.appkey),
    makeSocket: option.makeSocket,
    reconnectDelayMs: option.reconnectDelayMs,
  })
  client.events.on('status', (status) => log(3, `connection ${status}`))
  log(4, 'initialised')
}

/** The page's client, for the kit; null before `init`. */
export function getClient(): ImClient | null {
  return client
}

/** Forgets the client (tests start each case from scratch). */
export function resetForTests(): void {
  client?.disconnect()
  client = null
}

const notInitialised = <T>(): ImResult<T> => failure(ErrorCode.NOT_INITIALISED, 'init was not called')

/** Signs in with an IM token; `data.userId` is the signed-in user. Never rejects. */
export async function connect(token: string): Promise<ImResult<{ userId: string }>> {
  if (client === null) return notInitialised()
  const result = await client.connect(token)
  log(result.code === 0 ? 3 : 1, `connect: code ${result.code}`)
  return result
}

/** Ends the session with the service (the user signed out); pending sends fail. */
export function disconnect(): void {
  client?.disconnect()
}

/** The conversation with a target, also one without messages yet. Never rejects. */
export function getConversation(target: Target): Promise<ImResult<Conversation>> {
  if (client === null) return Promise.resolve(notInitialised())
  return operations.getConversation(client, target)
}

/** Sends a message to a target. Never rejects. */
export function sendMessage(target: Target, message: BaseMessage, clientId?: string): Promise<ImResult<Message>> {
  if (client === null) return Promise.resolve(notInitialised())
  return client.send(
    {
      conversationType: target.conversationType,
      targetId: target.targetId,
      messageType: message.messageType,
      content: toWireContent(message.content),
      isPersisted: message.isPersisted,
      isCounted: message.isCounted,
    },
    clientId,
  )
}
