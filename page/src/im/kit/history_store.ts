// One conversation's message history as far as it is loaded: persisted messages in
// messageId order, then the own sends still on their way. A message seen twice (a push
// and a history page, or a resync) is kept once, matched by messageUId or by clientId.
// Each change is numbered and remembers the first place it touched, so that a reader can
// bring its own view up to date from there (a live message costs the same at any length).
import type { Message } from '../lib'
import type { DisplayOrigin } from './options'

/** `preparing`: an own message whose content is still being made (an upload). */
export type SendState = 'preparing' | 'sending' | 'sent' | 'failed'

export interface HistoryItem {
  /** Stable for the item's life, also when an own send turns into the stored message. */
  key: string
  message: Message
  state: SendState
  /** The content to draw, after the display hook. */
  displayContent: Record<string, unknown>
  /** How much of the preparation is done, 0 to 1, while `preparing`. */
  progress?: number
}

/** What may change of an own message while it is on its way. */
export interface OutgoingChange {
  state?: SendState
  progress?: number
  /** The content once prepared; drawn from then on too. */
  content?: Record<string, unknown>
}

/** Runs filters and display hooks once per message; null leaves it out. */
export type PrepareMessage = (message: Message, origin: DisplayOrigin) => Record<string, unknown> | null

/** Enough for the changes between two frames; a reader further behind starts over. */
const CHANGE_LOG_LENGTH = 64

export interface ReadingPosition {
  key: string
  /** Pixels of that message above the top of the view. */
  delta: number
}

export class ConversationHistory {
  private persisted: HistoryItem[] = []
  private outgoing: HistoryItem[] = []
  private readonly byUId = new Map<string, HistoryItem>()
  /** Messages left out by the filter, so that they are not prepared again. */
  private readonly skipped = new Set<string>()
  /** persisted then outgoing; valid up to `validItems`. */
  private readonly allItems: HistoryItem[] = []
  private validItems = 0
  private changeCount = 0
  /** The recent changes: each one's number and the first index of items() it touched. */
  private readonly changeLog: { revision: number; from: number }[] = []
  hasMore = true
  isLoading = false
  /** Where the reader left the conversation (the message at the top of the view), null at the newest. */
  readingPosition: ReadingPosition | null = null

  constructor(private readonly prepare: PrepareMessage) {}

  /** Everything to draw, oldest first. The array is the history's own: read it, keep no copy of it. */
  items(): readonly HistoryItem[] {
    if (this.validItems < this.allItems.length || this.validItems < this.persisted.length + this.outgoing.length) {
      const all = this.allItems
      all.length = this.validItems
      for (let i = this.validItems; i < this.persisted.length; i += 1) all.push(this.persisted[i])
      for (let i = Math.max(0, this.validItems - this.persisted.length); i < this.outgoing.length; i += 1) all.push(this.outgoing[i])
      this.validItems = all.length
    }
    return this.allItems
  }

  /** Counts the changes; a reader remembers it to ask `changedFrom` later. */
  get revision(): number {
    return this.changeCount
  }

  /** The first index of items() that may differ from what it was at `revision`. */
  changedFrom(revision: number): number {
    if (revision === this.changeCount) return this.items().length
    const oldest = this.changeLog[0]
    if (oldest === undefined || oldest.revision > revision + 1) return 0
    let from = Number.POSITIVE_INFINITY
    for (const change of this.changeLog) if (change.revision > revision) from = Math.min(from, change.from)
    return from
  }

  get oldestMessageId(): number | undefined {
    return this.persisted[0]?.message.messageId
  }

  /** Adds messages from the service; returns how many were new. */
  merge(messages: Message[], origin: DisplayOrigin): number {
    let added = 0
    for (const message of messages) if (this.mergeOne(message, origin)) added += 1
    return added
  }

  /** Shows an own send at once, before the service has answered. */
  addOutgoing(message: Message, state: SendState = 'sending'): void {
    const displayContent = this.prepare(message, 'own')
    if (displayContent === null || message.clientId === null) return
    const progress = state === 'preparing' ? 0 : undefined
    this.changed(this.persisted.length + this.outgoing.length)
    this.outgoing.push({ key: `c:${message.clientId}`, message, state, displayContent, progress })
  }

  /** The own send with this client id, while it is on its way. */
  outgoingItem(clientId: string): HistoryItem | undefined {
    return this.outgoing.find((item) => item.message.clientId === clientId)
  }

  updateOutgoing(clientId: string, change: OutgoingChange): void {
    const index = this.outgoing.findIndex((item) => item.message.clientId === clientId)
    if (index < 0) return
    this.changed(this.persisted.length + index)
    this.outgoing = this.outgoing.map((item) => {
      if (item.message.clientId !== clientId) return item
      const state = change.state ?? item.state
      const updated: HistoryItem = { ...item, state, progress: state === 'preparing' ? (change.progress ?? item.progress) : undefined }
      if (change.content) {
        updated.message = { ...item.message, content: change.content }
        updated.displayContent = { ...item.displayContent, ...change.content }
      }
      return updated
    })
  }

  /** The service stored an own send: it moves to its place among the persisted messages. */
  settleOutgoing(clientId: string, stored: Message): void {
    this.merge([stored], 'own')
    this.dropOutgoing(clientId)
  }

  failOutgoing(clientId: string): void {
    this.updateOutgoing(clientId, { state: 'failed' })
  }

  /** Forgets an own send that never reached the service. */
  dropOutgoing(clientId: string): void {
    const index = this.outgoing.findIndex((item) => item.message.clientId === clientId)
    if (index < 0) return
    this.changed(this.persisted.length + index)
    this.outgoing.splice(index, 1)
  }

  recall(recalled: Message): void {
    const item = this.byUId.get(recalled.messageUId)
    if (!item) return
    const replacement: HistoryItem = { ...item, message: recalled, displayContent: recalled.content }
    this.byUId.set(recalled.messageUId, replacement)
    const index = this.persisted.indexOf(item)
    this.changed(index)
    this.persisted[index] = replacement
  }

  remove(messageUIds: string[]): void {
    const gone = new Set(messageUIds)
    if (!messageUIds.some((uid) => this.byUId.has(uid))) return
    this.changed(this.persisted.findIndex((item) => gone.has(item.message.messageUId)))
    this.persisted = this.persisted.filter((item) => !gone.has(item.message.messageUId))
    for (const uid of messageUIds) this.byUId.delete(uid)
  }

  private mergeOne(message: Message, origin: DisplayOrigin): boolean {
    // Messages that are not kept have no place in the history (they carry messageId 0).
    if (!message.isPersisted) return false
    const known = this.byUId.get(message.messageUId)
    if (known) {
      if (message.isRecalled && !known.message.isRecalled) this.recall(message)
      return false
    }
    if (this.skipped.has(message.messageUId)) return false
    const outgoingIndex = message.clientId === null ? -1 : this.outgoing.findIndex((item) => item.message.clientId === message.clientId)
    const outgoing = outgoingIndex >= 0 ? this.outgoing[outgoingIndex] : undefined
    if (outgoing) {
      this.changed(this.persisted.length + outgoingIndex)
      this.outgoing.splice(outgoingIndex, 1)
    }
    const displayContent = outgoing && !message.isRecalled ? outgoing.displayContent : this.prepare(message, origin)
    if (displayContent === null) {
      this.skipped.add(message.messageUId)
      return outgoing !== undefined
    }
    const item: HistoryItem = { key: outgoing?.key ?? `u:${message.messageUId}`, message, state: 'sent', displayContent }
    this.byUId.set(message.messageUId, item)
    this.insertInOrder(item)
    return true
  }

  private changed(from: number): void {
    this.changeCount += 1
    this.changeLog.push({ revision: this.changeCount, from })
    if (this.changeLog.length > CHANGE_LOG_LENGTH) this.changeLog.shift()
    this.validItems = Math.min(this.validItems, from)
  }

  private insertInOrder(item: HistoryItem): void {
    const id = item.message.messageId
    const last = this.persisted[this.persisted.length - 1]
    if (!last || last.message.messageId < id) {
      this.changed(this.persisted.length)
      this.persisted.push(item)
      return
    }
    let low = 0
    let high = this.persisted.length
    while (low < high) {
      const middle = (low + high) >> 1
      if (this.persisted[middle].message.messageId < id) low = middle + 1
      else high = middle
    }
    this.changed(low)
    this.persisted.splice(low, 0, item)
  }
}
