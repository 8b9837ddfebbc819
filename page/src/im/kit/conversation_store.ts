// The conversation list as this client knows it: one record per conversation, kept in the
// list's order (pinned first, then the latest activity first).
import { MentionedType, newConversation, targetKey, type Conversation, type Message, type Target } from '../lib'
import { Listeners } from '../lib/listeners'

export interface MessageContext {
  /** The conversation is open on screen and the user can see it: its messages are read as they arrive. */
  isBeingRead: boolean
  userId: string | null
}

/** The message mentions the user by id, or everyone. */
export function mentionsUser(message: Message, userId: string | null): boolean {
  const info = message.content.mentionedInfo
  if (typeof info !== 'object' || info === null) return false
  const { type, userIdList } = info as { type?: unknown; userIdList?: unknown }
  if (type === MentionedType.ALL) return true
  return userId !== null && Array.isArray(userIdList) && userIdList.includes(userId)
}

function byListOrder(a: Conversation, b: Conversation): number {
  if (a.isTop !== b.isTop) return a.isTop ? -1 : 1
  return b.operationTime - a.operationTime
}

export class ConversationStore {
  readonly changes = new Listeners<{ changed: undefined }>()
  private readonly entries = new Map<string, Conversation>()
  private readonly hidden = new Set<string>()
  private ordered: Conversation[] | null = null
  /** The service's list has arrived at least once (an empty list then means no conversations). */
  isLoaded = false

  /** `isHidden` is asked once each time a conversation enters or changes. */
  constructor(private readonly isHidden: (conversation: Conversation) => boolean) {}

  get(target: Target): Conversation | undefined {
    return this.entries.get(targetKey(target))
  }

  /** The shown conversations in list order. */
  list(): Conversation[] {
    this.ordered ??= [...this.entries.values()].filter((c) => !this.hidden.has(targetKey(c))).sort(byListOrder)
    return this.ordered
  }

  replaceAll(conversations: Conversation[]): void {
    this.isLoaded = true
    this.entries.clear()
    this.hidden.clear()
    for (const conversation of conversations) this.store(conversation)
    this.changed()
  }

  /** Takes the service's full record of a conversation. */
  upsert(conversation: Conversation): void {
    this.store(conversation)
    this.changed()
  }

  /**
   * Applies a message new to this client; older messages than the latest one change nothing.
   * Returns whether it was taken as the conversation's latest.
   */
  applyMessage(message: Message, context: MessageContext): boolean {
    if (!message.isPersisted) return false
    const key = targetKey(message)
    const current = this.entries.get(key)
    const latest = current?.latestMessage
    // An own send still on its way (no messageUId yet) gives way to any stored message.
    if (latest && latest.messageUId !== '' && latest.messageId >= message.messageId) return false
    const isUnread = message.messageDirection === 2 && message.isCounted && !context.isBeingRead
    const base = current ?? newConversation(message)
    this.store({
      ...base,
      latestMessage: message,
      operationTime: Math.max(base.operationTime, message.sentTime),
      unreadMessageCount: base.unreadMessageCount + (isUnread ? 1 : 0),
      hasMentioned: base.hasMentioned || (isUnread && mentionsUser(message, context.userId)),
    })
    this.changed()
    return true
  }

  /** Shows an own message that is still on its way as the latest one. */
  applyOutgoing(message: Message): void {
    const current = this.entries.get(targetKey(message))
    if (!current) return
    this.store({ ...current, latestMessage: message, operationTime: Math.max(current.operationTime, message.sentTime) })
    this.changed()
  }

  applyRecall(message: Message): void {
    const current = this.entries.get(targetKey(message))
    if (!current || current.latestMessage?.messageUId !== message.messageUId) return
    this.store({ ...current, latestMessage: message })
    this.changed()
  }

  markRead(target: Target): void {
    const current = this.entries.get(targetKey(target))
    if (!current || (current.unreadMessageCount === 0 && !current.hasMentioned)) return
    this.store({ ...current, unreadMessageCount: 0, hasMentioned: false })
    this.changed()
  }

  remove(target: Target): void {
    const key = targetKey(target)
    if (!this.entries.delete(key)) return
    this.hidden.delete(key)
    this.changed()
  }

  private store(conversation: Conversation): void {
    const key = targetKey(conversation)
    this.entries.set(key, conversation)
    if (this.isHidden(conversation)) this.hidden.add(key)
    else this.hidden.delete(key)
  }

  private changed(): void {
    this.ordered = null
    this.changes.emit('changed', undefined)
  }
}
