// The kit core: owns the conversation list and the loaded histories, applies the IM
// client's events to them, calls the page's providers, filters and hooks, and tells the
// list elements what changed. One instance per page (`kitCore`).
import * as RongIMLib from '../lib'
import {
  BaseMessage,
  ErrorCode,
  MessageType,
  defineMessageClass,
  newClientId,
  newConversation,
  operations,
  targetKey,
  type Conversation,
  type ConnectionStatus,
  type ImClient,
  type ImEvent,
  type ImResult,
  type Message,
  type MessageClass,
  type Target,
} from '../lib'
import { decode, isRecord } from '../lib/decode'
import { Listeners } from '../lib/listeners'
import { decodeConversation } from '../lib/records'
import { CoreEvent, EventBus, type BusHandler } from './bus'
import { ConversationStore } from './conversation_store'
import { DisplayPipeline } from './display'
import { ConversationHistory, type HistoryItem } from './history_store'
import type { CustomMessage, ForwardTarget, KitOptions } from './options'
import { GROUP_NOTICE_TYPE, previewText } from './preview'
import { MAX_FORWARD_TARGETS, draftMessage, isValidTarget } from './outgoing'
import { ProfileCache } from './profiles'

export interface KitChanges extends Record<string, unknown> {
  conversations: undefined
  /** Names or portraits arrived. */
  profiles: undefined
  /** A history changed; the payload is the conversation's key. */
  messages: string
  open: Conversation | null
  status: ConnectionStatus
}

const HISTORY_PAGE_SIZE = 50
const CLEAR_UNREAD_DELAY_MS = 300
/** The service refuses recalls after this long; the menu offers none later. */
export const RECALL_PERIOD_MS = 120_000

const failedResult = <T>(msg: string): ImResult<T> => ({ code: ErrorCode.NOT_INITIALISED, msg })

function sameTarget(a: Target | null | undefined, b: Target | null | undefined): boolean {
  return !!a && !!b && a.conversationType === b.conversationType && a.targetId === b.targetId
}

export class KitCore {
  readonly changes = new Listeners<KitChanges>()
  readonly profiles = new ProfileCache(() => this.options?.service ?? null)
  readonly conversations = new ConversationStore((c) => this.pipeline.isConversationHidden(c))
  private readonly bus = new EventBus()
  private readonly histories = new Map<string, ConversationHistory>()
  private readonly previews = new Map<string, { messageKey: string; text: string }>()
  private readonly clearUnreadTimers = new Map<string, ReturnType<typeof setTimeout>>()
  private options: KitOptions | null = null
  private pipeline = new DisplayPipeline()
  private client: ImClient | null = null
  private openConversation: Conversation | null = null
  /** The user of the last connection; another user's histories must not show. */
  private connectedUserId: string | null = null

  constructor() {
    this.conversations.changes.on('changed', () => {
      this.profiles.requestConversations(this.conversations.list())
      this.changes.emit('conversations', undefined)
    })
    this.profiles.changes.on('changed', () => this.changes.emit('profiles', undefined))
    // The kit's own handlers run first, so page handlers see the kit already switched.
    this.bus.on(CoreEvent.SWITCH_CONVERSATION, (payload) => this.followSwitch(payload))
    this.bus.on(CoreEvent.CONVERSATION, (payload) => {
      if (payload === true) void this.reloadConversations()
    })
  }

  /** Sets the kit up once with the page's options; the IM library is initialised if needed. */
  init(options: KitOptions): void {
    if (this.options !== null) return
    this.options = options
    this.pipeline = new DisplayPipeline(options.customIntercept, options.customDisplayMessage)
    RongIMLib.init(options.libOption ?? { appkey: options.appkey })
    this.client = RongIMLib.getClient()
    this.client?.events.on('event', (event) => this.applyEvent(event))
    this.client?.events.on('reset', () => void this.reloadConversations())
    this.client?.events.on('status', (status) => this.followStatus(status))
  }

  /** Makes the message class of a custom type. */
  registerMessageType(
    messageType: string,
    isPersited: boolean,
    isCounted: boolean,
    _searchProps: string[] = [],
    isStatusMessage = false,
  ): MessageClass {
    return defineMessageClass(messageType, isPersited && !isStatusMessage, isCounted && !isStatusMessage)
  }

  on(event: string, handler: BusHandler): void {
    this.bus.on(event, handler)
  }

  off(event: string, handler: BusHandler): void {
    this.bus.off(event, handler)
  }

  emit(event: string, payload?: unknown): void {
    this.bus.emit(event, payload)
  }

  get currentConversation(): Conversation | null {
    return this.openConversation
  }

  get connectionStatus(): ConnectionStatus {
    return this.client?.status ?? 'idle'
  }

  get userId(): string | null {
    return this.client?.userId ?? null
  }

  get customMessage(): CustomMessage {
    return this.options?.customMessage ?? {}
  }

  history(target: Target): ConversationHistory | undefined {
    return this.histories.get(targetKey(target))
  }

  /**
   * Sends a message: it shows at once as sending, then as sent or failed. Text and quoted
   * replies pass the page's send hook first. Resolves the library's result; never rejects.
   */
  async sendMessage(target: Target, message: BaseMessage): Promise<ImResult<Message>> {
    if (this.client === null) return failedResult('kit not initialised')
    const clientId = newClientId()
    const draft = draftMessage(target, message, clientId, this.client.userId ?? '')
    if (message.messageType === MessageType.TEXT || message.messageType === MessageType.REFERENCE) {
      draft.content = this.pipeline.prepareSend(draft)
    }
    const history = this.history(target)
    history?.addOutgoing(draft)
    this.conversations.applyOutgoing(draft)
    this.messagesChanged(target)
    const result = await RongIMLib.sendMessage(
      target,
      new BaseMessage(draft.messageType, draft.content, draft.isPersisted, draft.isCounted),
      clientId,
    )
    if (result.code === 0 && result.data) {
      history?.settleOutgoing(clientId, result.data)
      this.conversations.applyMessage(result.data, { isOpen: false, userId: this.userId })
    } else {
      history?.failOutgoing(clientId)
    }
    this.messagesChanged(target)
    return result
  }

  /** Takes a conversation out of the list; an open one closes. Never rejects. */
  async removeConversation(target: Target): Promise<ImResult<null>> {
    if (this.client === null) return failedResult('kit not initialised')
    const result = await operations.removeConversation(this.client, target)
    this.conversations.remove(target)
    if (sameTarget(this.openConversation, target)) this.close()
    return result
  }

  /**
   * Opens a conversation and announces it on the bus. A listed one opens at once, also
   * while the connection is down; another is asked of the service (and so created).
   * Never rejects.
   */
  async selectConversation(target: Target): Promise<ImResult<Conversation>> {
    if (this.client === null) return failedResult('kit not initialised')
    const known = this.conversations.get(target)
    const result: ImResult<Conversation> = known ? { code: 0, msg: '', data: known } : await operations.getConversation(this.client, target)
    if (result.code !== 0 || !result.data) return result
    this.open(result.data)
    this.bus.emit(CoreEvent.SWITCH_CONVERSATION, this.openConversation)
    return result
  }

  /** Closes the open conversation (its list left the page): what arrives now counts as unread. */
  closeConversation(): void {
    this.close()
  }

  /** Reloads the whole conversation list from the service. */
  async reloadConversations(): Promise<void> {
    if (this.client === null) return
    const all = await operations.getAllConversations(this.client)
    if (all.code !== 0 || !all.data) return
    this.conversations.replaceAll(all.data)
    if (this.openConversation && !this.conversations.get(this.openConversation)) {
      this.conversations.upsert(this.openConversation)
    }
  }

  /** Loads the page of history before the oldest loaded message. */
  async loadOlder(target: Target): Promise<void> {
    const history = this.history(target)
    if (!history || history.isLoading || !history.hasMore || this.client === null) return
    history.isLoading = true
    this.messagesChanged(target)
    const result = await operations.getHistory(this.client, target, {
      before: history.oldestMessageId,
      count: HISTORY_PAGE_SIZE,
    })
    history.isLoading = false
    if (result.code === 0 && result.data) {
      history.merge(result.data.messages, 'history')
      history.hasMore = result.data.hasMore
    }
    this.messagesChanged(target)
  }

  /** The conversation's latest message as one line of text for the list. */
  previewOf(conversation: Conversation): string {
    const latest = conversation.latestMessage
    if (!latest) return ''
    const key = targetKey(conversation)
    const messageKey = `${latest.messageUId}|${latest.clientId}|${latest.isRecalled}`
    const cached = this.previews.get(key)
    if (cached?.messageKey === messageKey) return cached.text
    const text = previewText(latest, this.pipeline.prepareLatest(latest), this.customMessage.lastMessage)
    this.previews.set(key, { messageKey, text })
    return text
  }

  async setTop(target: Target, isTop: boolean): Promise<ImResult<Conversation>> {
    if (this.client === null) return failedResult('kit not initialised')
    const result = await operations.setTop(this.client, target, isTop)
    if (result.code === 0 && result.data) this.conversations.upsert(result.data)
    return result
  }

  async setDoNotDisturb(target: Target, isDoNotDisturb: boolean): Promise<ImResult<Conversation>> {
    if (this.client === null) return failedResult('kit not initialised')
    const result = await operations.setDoNotDisturb(this.client, target, isDoNotDisturb)
    if (result.code === 0 && result.data) this.conversations.upsert(result.data)
    return result
  }

  async recallMessage(item: HistoryItem): Promise<ImResult<Message>> {
    if (this.client === null) return failedResult('kit not initialised')
    const result = await operations.recallMessage(this.client, item.message.messageUId)
    if (result.code === 0 && result.data) this.applyRecall(result.data)
    return result
  }

  /** Deletes a message for this user; an own send that never arrived is just dropped. */
  async deleteMessage(item: HistoryItem): Promise<ImResult<null>> {
    const { message } = item
    if (item.state !== 'sent' && message.clientId !== null) {
      this.history(message)?.dropOutgoing(message.clientId)
      this.messagesChanged(message)
      return { code: 0, msg: '', data: null }
    }
    if (this.client === null) return failedResult('kit not initialised')
    const result = await operations.deleteMessages(this.client, message, [message.messageUId])
    if (result.code === 0) this.applyDelete(message, [message.messageUId])
    return result
  }

  /** Sends a copy of a message to each target (at most six); returns how many went out. */
  async forwardMessage(item: HistoryItem, targets: ForwardTarget[]): Promise<number> {
    const valid = targets.filter(isValidTarget).slice(0, MAX_FORWARD_TARGETS)
    const results = await Promise.all(
      valid.map((target) => this.sendMessage(target, new BaseMessage(item.message.messageType, item.message.content))),
    )
    return results.filter((r) => r.code === 0).length
  }

  private open(conversation: Conversation): void {
    this.openConversation = conversation
    if (!this.conversations.get(conversation)) this.conversations.upsert(conversation)
    const key = targetKey(conversation)
    let history = this.histories.get(key)
    if (!history) {
      history = new ConversationHistory((m, origin) => this.pipeline.prepareMessage(m, origin))
      this.histories.set(key, history)
    }
    // Also a history whose first load failed (offline) is asked again.
    if (history.items().length === 0) void this.loadOlder(conversation)
    this.markRead(conversation)
    this.changes.emit('open', conversation)
  }

  private close(): void {
    if (this.openConversation === null) return
    this.openConversation = null
    this.changes.emit('open', null)
    this.bus.emit(CoreEvent.SWITCH_CONVERSATION, null)
  }

  /** A switch announced by the page (or echoed from the kit) opens that conversation here too. */
  private followSwitch(payload: unknown): void {
    if (!isRecord(payload) || typeof payload.targetId !== 'string' || typeof payload.conversationType !== 'number') return
    const target: Target = { conversationType: payload.conversationType, targetId: payload.targetId }
    if (sameTarget(target, this.openConversation)) return
    // The page may announce a bare target: a record the kit lists must be whole.
    const decoded = decode(payload, decodeConversation)
    this.open(this.conversations.get(target) ?? (decoded.ok ? decoded.value : newConversation(target)))
  }

  private followStatus(status: ConnectionStatus): void {
    this.changes.emit('status', status)
    if (status === 'rejected') this.close()
    if (status !== 'connected') return
    if (this.connectedUserId !== null && this.connectedUserId !== this.userId) this.forgetUser()
    if (this.connectedUserId !== null) void this.reloadConversations()
    this.connectedUserId = this.userId
    const open = this.openConversation
    if (open && this.history(open)?.items().length === 0) void this.loadOlder(open)
  }

  private forgetUser(): void {
    this.close()
    this.histories.clear()
    this.previews.clear()
    this.conversations.replaceAll([])
  }

  /** `isServerBehind`: a message was read here that the service still counts as unread. */
  private markRead(target: Target, isServerBehind = false): void {
    const conversation = this.conversations.get(target)
    const isUnreadHere = !!conversation && (conversation.unreadMessageCount > 0 || conversation.hasMentioned)
    if (!isUnreadHere && !isServerBehind) return
    this.conversations.markRead(target)
    const key = targetKey(target)
    clearTimeout(this.clearUnreadTimers.get(key))
    this.clearUnreadTimers.set(
      key,
      setTimeout(() => {
        this.clearUnreadTimers.delete(key)
        if (this.client) void operations.clearUnread(this.client, target)
      }, CLEAR_UNREAD_DELAY_MS),
    )
  }

  private applyEvent(event: ImEvent): void {
    switch (event.type) {
      case 'message':
        this.applyMessage(event.message)
        break
      case 'recall':
        this.applyRecall(event.message)
        break
      case 'delete':
        this.applyDelete(event, event.messageUIds)
        break
      case 'conversation':
        this.conversations.upsert(event.conversation)
        if (sameTarget(event.conversation, this.openConversation)) this.markRead(event.conversation)
        break
      case 'remove':
        this.conversations.remove(event)
        if (sameTarget(event, this.openConversation)) this.close()
        break
      case 'unknown':
        break
    }
  }

  private applyMessage(message: Message): void {
    const isOpen = sameTarget(message, this.openConversation)
    const history = this.history(message)
    // The display hook sees every new message, drawn now or not (it reacts to notices).
    if (history) history.merge([message], 'live')
    else this.pipeline.prepareMessage(message, 'live')
    if (message.messageType === GROUP_NOTICE_TYPE) this.profiles.forgetGroup(message.targetId)
    this.conversations.applyMessage(message, { isOpen, userId: this.userId })
    if (isOpen && message.messageDirection === 2 && message.isCounted) this.markRead(message, true)
    if (history) this.messagesChanged(message)
  }

  private applyRecall(message: Message): void {
    this.conversations.applyRecall(message)
    this.history(message)?.recall(message)
    this.messagesChanged(message)
  }

  private applyDelete(target: Target, messageUIds: string[]): void {
    this.history(target)?.remove(messageUIds)
    this.messagesChanged(target)
    const latest = this.conversations.get(target)?.latestMessage
    if (latest && messageUIds.includes(latest.messageUId) && this.client) {
      void operations.getConversation(this.client, target).then((result) => {
        if (result.code === 0 && result.data) this.conversations.upsert(result.data)
      })
    }
  }

  private messagesChanged(target: Target): void {
    this.changes.emit('messages', targetKey(target))
  }
}

export const kitCore = new KitCore()
