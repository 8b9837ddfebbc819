// What the kit's parts share: the client, the stores, the open conversation and the
// change notices the list elements draw from. The core owns one; each part reads and
// changes it, and every change to a store is announced from here, never by the parts.
import { ErrorCode, targetKey, type ConnectionStatus, type Conversation, type ImClient, type ImResult, type Message, type Target } from '../lib'
import { Listeners } from '../lib/listeners'
import { Attention } from './attention'
import { ConversationStore } from './conversation_store'
import { DisplayPipeline } from './display'
import { ConversationHistory } from './history_store'
import { PreviewCache } from './preview'

export interface KitChanges extends Record<string, unknown> {
  conversations: undefined
  /** Names or portraits arrived. */
  profiles: undefined
  /** A history changed; the payload is the conversation's key. */
  messages: string
  open: Conversation | null
  status: ConnectionStatus
  /** Show this message of the open conversation: scroll to it and mark it (a search found it). */
  focus: { key: string; messageUId: string }
  /** A message from someone else arrived that is new to this client (pushed or caught up), after it was applied. */
  received: Message
}

export const notInitialised = <T>(): ImResult<T> => ({ code: ErrorCode.NOT_INITIALISED, msg: 'kit not initialised' })

export function sameTarget(a: Target | null | undefined, b: Target | null | undefined): boolean {
  return !!a && !!b && a.conversationType === b.conversationType && a.targetId === b.targetId
}

export class KitState {
  readonly changes = new Listeners<KitChanges>()
  readonly conversations = new ConversationStore((c) => this.pipeline.isConversationHidden(c))
  readonly previews = new PreviewCache()
  readonly attention = new Attention()
  private readonly histories = new Map<string, ConversationHistory>()
  /** Set once by the core's `init`. */
  client: ImClient | null = null
  pipeline = new DisplayPipeline()
  openConversation: Conversation | null = null

  get userId(): string | null {
    return this.client?.userId ?? null
  }

  isOpen(target: Target): boolean {
    return sameTarget(target, this.openConversation)
  }

  /** Open, and the user can see it: what arrives there is read as it arrives. */
  isBeingRead(target: Target): boolean {
    return this.isOpen(target) && this.attention.isAttending
  }

  history(target: Target): ConversationHistory | undefined {
    return this.histories.get(targetKey(target))
  }

  /** The conversation's history, made empty when it has none yet. */
  historyOf(target: Target): ConversationHistory {
    const key = targetKey(target)
    let history = this.histories.get(key)
    if (!history) {
      history = new ConversationHistory((m, origin) => this.pipeline.prepareMessage(m, origin))
      this.histories.set(key, history)
    }
    return history
  }

  /** Drops every history and preview (another user signed in). */
  forgetHistories(): void {
    this.histories.clear()
    this.previews.clear()
  }

  messagesChanged(target: Target): void {
    this.changes.emit('messages', targetKey(target))
  }
}
