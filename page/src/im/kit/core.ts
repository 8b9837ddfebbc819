// The kit core: the one object the page and the list elements talk to. It composes the
// kit's parts and keeps the flow one way: the IM client's events and the page's calls
// change the stores (`KitState`), the stores announce on `changes`, the elements redraw.
// The bus carries news for the page; the core only listens to what the page emits.
//
//   opening.ts         the open conversation (select, follow the page's switch, close)
//   attention.ts       whether the user can see the window, so that the open conversation is read
//   service_events.ts  the service's events applied to the stores
//   read_marks.ts      read marks on screen and at the service
//   sending.ts         own messages: sending, sent or failed; forwarding
//   actions.ts         menu actions on conversations and messages
//   user_switch.ts     reconnects and another user signing in
//   loading.ts         the conversation list and history pages
import * as RongIMLib from '../lib'
import {
  defineMessageClass,
  operations,
  targetKey,
  type BaseMessage,
  type ConnectionStatus,
  type Conversation,
  type ImResult,
  type Message,
  type MessageClass,
  type MessageSearch,
  type Target,
} from '../lib'
import { Actions } from './actions'
import { CoreEvent, EventBus, type BusHandler } from './bus'
import type { ConversationStore } from './conversation_store'
import { DisplayPipeline } from './display'
import type { ConversationHistory, HistoryItem } from './history_store'
import { Loading } from './loading'
import { Opening } from './opening'
import { previewText } from './preview'
import type { CustomMessage, ForwardTarget, KitOptions } from './options'
import { ProfileCache } from './profiles'
import { ReadMarks } from './read_marks'
import { Sending, type PrepareMessage } from './sending'
import { ServiceEvents } from './service_events'
import { KitState, notInitialised, sameTarget } from './state'
import { setKitTexts } from './texts'
import { unreadTotal } from './unread'
import { UserSwitch } from './user_switch'

export type { KitChanges } from './state'

/** The service refuses recalls after this long; the menu offers none later. */
export const RECALL_PERIOD_MS = 120_000

/** How far back (pages of 100) a found message is looked for in its conversation's history. */
const FOUND_MESSAGE_MAX_PAGES = 100

export class KitCore {
  private readonly state = new KitState()
  private readonly bus = new EventBus()
  private readonly loading = new Loading(this.state)
  private readonly readMarks = new ReadMarks(this.state)
  private readonly opening = new Opening(this.state, this.bus, this.loading, this.readMarks)
  private readonly closeOpen = () => this.opening.close()
  readonly profiles = new ProfileCache(() => this.options?.service ?? null)
  private readonly serviceEvents = new ServiceEvents(this.state, this.readMarks, this.profiles, this.closeOpen)
  private readonly actions = new Actions(this.state, this.serviceEvents, this.readMarks, this.closeOpen)
  private readonly sending = new Sending(this.state)
  private readonly userSwitch = new UserSwitch(this.state, this.loading, this.readMarks, this.closeOpen)
  private options: KitOptions | null = null

  constructor() {
    this.state.conversations.changes.on('changed', () => {
      this.profiles.requestConversations(this.state.conversations.list())
      this.state.changes.emit('conversations', undefined)
    })
    this.profiles.changes.on('changed', () => this.state.changes.emit('profiles', undefined))
  }

  /** Sets the kit up once with the page's options; the IM library is initialised if needed. */
  init(options: KitOptions): void {
    if (this.options !== null) return
    this.options = options
    if (options.texts) setKitTexts(options.texts)
    this.state.pipeline = new DisplayPipeline(options.customIntercept, options.customDisplayMessage)
    RongIMLib.init(options.libOption ?? { appkey: options.appkey })
    const client = RongIMLib.getClient()
    this.state.client = client
    client?.events.on('event', (event) => this.serviceEvents.apply(event))
    client?.events.on('reset', () => void this.loading.reloadConversations())
    client?.events.on('status', (status) => this.userSwitch.followStatus(status))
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

  get changes(): KitState['changes'] {
    return this.state.changes
  }

  get conversations(): ConversationStore {
    return this.state.conversations
  }

  on(event: string, handler: BusHandler): void {
    this.bus.on(event, handler)
  }

  off(event: string, handler: BusHandler): void {
    this.bus.off(event, handler)
  }

  /** The page's news: the kit acts on the two it knows first, so page listeners see it done. */
  emit(event: string, payload?: unknown): void {
    if (event === CoreEvent.SWITCH_CONVERSATION) this.opening.follow(payload)
    if (event === CoreEvent.CONVERSATION && payload === true) void this.loading.reloadConversations()
    this.bus.emit(event, payload)
  }

  get currentConversation(): Conversation | null {
    return this.state.openConversation
  }

  get connectionStatus(): ConnectionStatus {
    return this.state.client?.status ?? 'idle'
  }

  get userId(): string | null {
    return this.state.userId
  }

  get customMessage(): CustomMessage {
    return this.options?.customMessage ?? {}
  }

  history(target: Target): ConversationHistory | undefined {
    return this.state.history(target)
  }

  /** The conversation's latest message as one line of text for the list. */
  previewOf(conversation: Conversation): string {
    return this.state.previews.of(conversation, this.state.pipeline, this.customMessage.lastMessage)
  }

  /** One line of text for any message, by the same rules as the list's preview. */
  messagePreview(message: Message): string {
    return previewText(message, this.state.pipeline.prepareLatest(message), this.customMessage.lastMessage)
  }

  /** Unread messages of the listed conversations that are not muted. */
  unreadTotal(): number {
    return unreadTotal(this.state.conversations.list())
  }

  /** The window has the focus and is shown. */
  get isAttending(): boolean {
    return this.state.attention.isAttending
  }

  /** Open, and the window has the focus and is shown: what arrives there is read at once. */
  isBeingRead(target: Target): boolean {
    return this.state.isBeingRead(target)
  }

  /** Shown in the list: neither a hidden kind nor filtered out by the page. */
  isListed(target: Target): boolean {
    return this.state.conversations.list().some((c) => sameTarget(c, target))
  }

  /**
   * Opens a conversation and announces it on the bus. A listed one opens at once, also
   * while the connection is down; another is asked of the service (and so created).
   * Never rejects.
   */
  async selectConversation(target: Target): Promise<ImResult<Conversation>> {
    const { client } = this.state
    if (client === null) return notInitialised()
    const known = this.state.conversations.get(target)
    const result: ImResult<Conversation> = known ? { code: 0, msg: '', data: known } : await operations.getConversation(client, target)
    if (result.code !== 0 || !result.data) return result
    this.opening.select(result.data)
    return result
  }

  /** The user's messages holding a keyword, newest first. Never rejects. */
  searchMessages(search: MessageSearch): Promise<ImResult<{ messages: Message[]; hasMore: boolean }>> {
    const { client } = this.state
    return client === null ? Promise.resolve(notInitialised()) : operations.searchMessages(client, search)
  }

  /**
   * Opens the message's conversation with its history loaded back to the message, and asks
   * the message list to show it. False when it cannot be shown (deleted, too far back, the
   * user moved on). Never rejects.
   */
  async openAtMessage(message: Message): Promise<boolean> {
    const opened = await this.selectConversation(message)
    if (opened.code !== 0) return false
    if (!(await this.loading.loadUntil(message, message.messageUId, FOUND_MESSAGE_MAX_PAGES))) return false
    this.state.changes.emit('focus', { key: targetKey(message), messageUId: message.messageUId })
    return true
  }

  /** Closes the open conversation (its list left the page): what arrives now counts as unread. */
  closeConversation(): void {
    this.opening.close()
  }

  /** Forgets the signed-out user's conversations, histories and waiting read marks. */
  forgetUser(): void {
    this.userSwitch.signOut()
  }

  reloadConversations(): Promise<void> {
    return this.loading.reloadConversations()
  }

  loadOlder(target: Target): Promise<void> {
    return this.loading.loadOlder(target)
  }

  /** Sends a message: it shows at once as sending, then as sent or failed. Never rejects. */
  sendMessage(target: Target, message: BaseMessage): Promise<ImResult<Message>> {
    return this.sending.send(target, message)
  }

  /**
   * Shows `placeholder` at once as preparing, with progress and a cancel, and sends what
   * `prepare` makes of it (an upload). Never rejects.
   */
  sendPreparedMessage(target: Target, placeholder: BaseMessage, prepare: PrepareMessage): Promise<ImResult<Message>> {
    return this.sending.sendPrepared(target, placeholder, prepare)
  }

  /** Sends a failed own message again; null when it is not waiting for a resend. */
  resendMessage(item: HistoryItem): Promise<ImResult<Message>> | null {
    return item.state === 'failed' && item.message.clientId !== null ? this.sending.resend(item.message.clientId) : null
  }

  /** Stops the preparation of an own message; it leaves the list. */
  cancelSend(item: HistoryItem): void {
    if (item.message.clientId !== null) this.sending.cancel(item.message.clientId)
  }

  forwardMessage(item: HistoryItem, targets: ForwardTarget[]): Promise<number> {
    return this.sending.forward(item, targets)
  }

  removeConversation(target: Target): Promise<ImResult<null>> {
    return this.actions.removeConversation(target)
  }

  setTop(target: Target, isTop: boolean): Promise<ImResult<Conversation>> {
    return this.actions.setTop(target, isTop)
  }

  setDoNotDisturb(target: Target, isDoNotDisturb: boolean): Promise<ImResult<Conversation>> {
    return this.actions.setDoNotDisturb(target, isDoNotDisturb)
  }

  recallMessage(item: HistoryItem): Promise<ImResult<Message>> {
    return this.actions.recallMessage(item)
  }

  deleteMessage(item: HistoryItem): Promise<ImResult<null>> {
    if (item.state !== 'sent' && item.message.clientId !== null) this.sending.forget(item.message.clientId)
    return this.actions.deleteMessage(item)
  }
}

export const kitCore = new KitCore()
