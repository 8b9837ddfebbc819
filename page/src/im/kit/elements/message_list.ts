// <message-list>: the open conversation's messages, newest at the bottom, older pages
// loaded when scrolled to the top, only the visible ones in the DOM. Properties
// `customMenu`, `disableMenu`, `forwardList`; DOM event `tapMessage`.
// Keyboard: one message is in the tab order; the arrows, Home and End move between
// messages, Enter opens a picture, Shift+F10 or the menu key opens the message's menu.
// New messages from others in the open conversation are announced to screen readers.
import { ConversationType, MessageType, targetKey, type Message } from '../../lib'
import { kitCore } from '../core'
import { CANCEL_CLASS, RESEND_CLASS } from './send_state'
import type { ConversationHistory, HistoryItem } from '../history_store'
import { openContextMenu, type CustomMenuItem } from './context_menu'
import { applyBaseSize, element, safeImageUrl, thumbnailUrl } from './dom'
import { messageMenu, type ForwardProvider } from './message_menu'
import { updateMessageRows, type MessageRow } from './message_rows'
import { renderMessage, type MessageViewContext } from './message_view'
import { previewText } from '../preview'
import { isMenuKey, menuPointOf, movedIndex } from './keys'
import { installStyles } from './styles'
import { showToast } from './toast'
import { VirtualList } from './virtual_list'
import { kitText } from '../texts'

const FOUND_CLASS = 'vk-msg-found'

export class MessageListElement extends HTMLElement {
  static observedAttributes = ['base-size']
  customMenu: CustomMenuItem<Message>[] = []
  disableMenu: number[] = []
  forwardList: ForwardProvider | null = null
  private readonly header = element('div', 'vk-msg-header')
  private readonly empty = element('div', 'vk-empty')
  /** "Loading" over the top of the list while a page of history loads, or "no messages". */
  private readonly hint = element('div', 'vk-msg-hint')
  private readonly list: VirtualList<MessageRow>
  /** The rows drawn, brought up to date from the history's first change since `shown`. */
  private readonly rows: MessageRow[] = []
  private shown: { history: ConversationHistory; revision: number } | null = null
  private rowsMade = 0
  /** Read out by screen readers when it changes: the newest arrivals. */
  private readonly announcer = element('div', 'vk-live')
  /** The announcer's one text node: changing its data is cheaper than replacing the announcer's children. */
  private readonly announcement = document.createTextNode('')
  /** Arrivals to announce in the next task. */
  private readonly unspoken: HistoryItem[] = []
  /** The message that takes Tab: the one last focused, else the newest. */
  private focusKey: string | null = null
  /** The row given the tab stop last. */
  private tabStop: HTMLElement | null = null
  /** The newest message already drawn, so that only later arrivals are announced. */
  private newestKey: string | null = null
  private readonly unsubscribers: (() => void)[] = []
  private openKey: string | null = null
  /** The item a search found: marked until its mark has faded once. */
  private foundKey: string | null = null

  constructor() {
    super()
    const context: MessageViewContext = {
      get userId() {
        return kitCore.userId
      },
      sender: (message) => this.senderOf(message),
      get customMessage() {
        return kitCore.customMessage
      },
    }
    this.list = new VirtualList<MessageRow>(
      {
        keyOf: (row) => row.item.key,
        render: (row) => {
          const node = this.asArticle(renderMessage(row.item, context, row.time), row.item.key)
          if (row.item.key === this.foundKey) node.classList.add(FOUND_CLASS)
          return node
        },
      },
      () => {
        const open = kitCore.currentConversation
        if (open) void kitCore.loadOlder(open)
      },
    )
    this.list.viewport.addEventListener('click', (event) => this.onClick(event))
    this.list.viewport.addEventListener('contextmenu', (event) => this.onContextMenu(event))
    this.list.viewport.addEventListener('animationend', (event) => {
      if ((event.target as HTMLElement).classList.contains(FOUND_CLASS)) this.foundKey = null
    })
    this.list.viewport.addEventListener('keydown', (event) => this.onKeydown(event))
    this.list.viewport.addEventListener('focusin', (event) => {
      const key = (event.target as HTMLElement).closest<HTMLElement>('[data-key]')?.dataset.key
      if (key !== undefined) this.takeFocusKey(key)
    })
    this.list.viewport.setAttribute('role', 'feed')
    this.announcer.setAttribute('aria-live', 'polite')
    this.announcer.append(this.announcement)
  }

  private asArticle(node: HTMLElement, key: string): HTMLElement {
    node.setAttribute('role', 'article')
    node.tabIndex = key === this.focusKey ? 0 : -1
    return node
  }

  /** Puts the message of `key` alone in the tab order. */
  private takeFocusKey(key: string | null): void {
    this.focusKey = key
    const node = key === null ? null : (this.list.drawnNode(key) ?? null)
    // Rows are drawn with the tab stop on the focus key's row, so only the last holder can be stale.
    if (this.tabStop !== null && this.tabStop !== node) this.tabStop.tabIndex = -1
    if (node !== null && node.tabIndex !== 0) node.tabIndex = 0
    this.tabStop = node
  }

  /** Item nodes in the DOM now. */
  get drawnCount(): number {
    return this.list.drawnCount
  }

  /** The work of keeping the list up to date so far: rows made and item places computed (for tests and benchmarks). */
  get work(): { rowsMade: number; placed: number } {
    return { rowsMade: this.rowsMade, placed: this.list.placedCount }
  }

  connectedCallback(): void {
    installStyles()
    applyBaseSize(this, this.getAttribute('base-size'))
    // Set on every connect: the user may have switched the language while the list was away.
    this.empty.textContent = kitText('selectConversation')
    this.list.viewport.setAttribute('aria-label', kitText('messagesLabel'))
    this.append(this.header, this.empty, this.list.viewport, this.hint, this.announcer)
    this.unsubscribers.push(
      kitCore.changes.on('open', () => this.showOpen()),
      kitCore.changes.on('messages', (key) => {
        if (key === this.openKey) this.showItems(false)
      }),
      kitCore.changes.on('focus', ({ key, messageUId }) => {
        if (key === this.openKey) this.showFound(messageUId)
      }),
      // Only names and portraits change what is drawn: news in other conversations must not
      // redraw this list (that would also drop the user's text selection).
      kitCore.changes.on('profiles', () => {
        this.updateHeader()
        this.list.redraw()
      }),
    )
    this.showOpen()
  }

  disconnectedCallback(): void {
    for (const unsubscribe of this.unsubscribers.splice(0)) unsubscribe()
    this.rememberPosition()
    // Nobody reads the conversation any more: new messages must count as unread.
    kitCore.closeConversation()
  }

  /** Keeps where the reader is in the shown conversation, for when it is shown again. */
  private rememberPosition(): void {
    if (this.shown) this.shown.history.readingPosition = this.list.position()
  }

  attributeChangedCallback(name: string, _old: string | null, value: string | null): void {
    if (name === 'base-size') applyBaseSize(this, value)
  }

  private showOpen(): void {
    const open = kitCore.currentConversation
    const key = open ? targetKey(open) : null
    if (key !== this.openKey) this.rememberPosition()
    this.openKey = key
    this.empty.hidden = open !== null
    this.list.viewport.hidden = open === null
    this.updateHeader()
    this.showItems(true)
  }

  private showFound(messageUId: string): void {
    const row = this.rows.find((candidate) => candidate.item.message.messageUId === messageUId)
    if (!row) return
    this.foundKey = row.item.key
    // The keyboard goes on from the found message.
    this.focusKey = row.item.key
    this.list.redraw()
    this.list.scrollToKey(row.item.key)
  }

  private updateHeader(): void {
    const open = kitCore.currentConversation
    const profile = open ? kitCore.profiles.conversation(open) : undefined
    const name = open ? profile?.name || open.targetId : ''
    const memberCount = open?.conversationType === ConversationType.GROUP ? (profile?.memberCount ?? 0) : 0
    this.header.textContent = memberCount > 0 ? `${name} (${memberCount})` : name
    this.header.hidden = open === null
  }

  private showItems(toBottom: boolean): void {
    const open = kitCore.currentConversation
    const history = open ? kitCore.history(open) : undefined
    const isSameHistory = !toBottom && history !== undefined && this.shown?.history === history
    const from = isSameHistory ? history.changedFrom(this.shown?.revision ?? 0) : 0
    this.rowsMade += updateMessageRows(this.rows, history?.items() ?? [], from)
    this.shown = history ? { history, revision: history.revision } : null
    if (!toBottom) this.announceArrivals()
    this.newestKey = this.rows.at(-1)?.item.key ?? null
    if (toBottom || this.focusKey === null || this.rowIndex(this.focusKey) < 0) this.focusKey = this.newestKey
    // Shown again: the reader goes back to where they were, if that message is still there.
    const position = toBottom ? (history?.readingPosition ?? null) : null
    this.list.setItems(this.rows, toBottom, from, position !== null && this.rowIndex(position.key) >= 0 ? position : null)
    this.takeFocusKey(this.focusKey)
    const isLoading = history?.isLoading === true
    // Words are looked up when shown anew (the language may have changed meanwhile) or changed.
    if (toBottom || isLoading !== this.hint.classList.contains('is-loading')) {
      this.hint.textContent = kitText(isLoading ? 'loading' : 'noMessages')
      this.hint.classList.toggle('is-loading', isLoading)
    }
    // An empty history that may still have more (a failed load) claims nothing.
    const isHintHidden = !history || (!isLoading && (this.rows.length > 0 || history.hasMore))
    if (this.hint.hidden !== isHintHidden) this.hint.hidden = isHintHidden
  }

  /**
   * Says the messages from others that came after the newest one drawn before. The words are
   * made in the task after, with those of every arrival until then: the row comes first.
   */
  private announceArrivals(): void {
    const from = this.rowIndex(this.newestKey)
    if (from < 0) return
    const arrivals = this.rows.slice(from + 1).filter(({ item }) => item.message.messageDirection !== 1 && item.state === 'sent')
    if (arrivals.length === 0) return
    if (this.unspoken.length === 0) setTimeout(() => this.speakArrivals(), 0)
    this.unspoken.push(...arrivals.map(({ item }) => item))
  }

  private speakArrivals(): void {
    const spoken = this.unspoken.splice(0).map((item) => {
      const name = this.senderOf(item.message)?.name || item.message.senderUserId
      const text = previewText(item.message, item.displayContent, kitCore.customMessage.lastMessage)
      return kitText('newMessage', { name, text })
    })
    this.announcement.data = spoken.join('\n')
  }

  /** The row's index, looked for from the newest end, where live changes happen; -1 when absent. */
  private rowIndex(key: string | null): number {
    if (key === null) return -1
    for (let index = this.rows.length - 1; index >= 0; index -= 1) if (this.rows[index].item.key === key) return index
    return -1
  }

  private onKeydown(event: KeyboardEvent): void {
    const node = (event.target as HTMLElement).closest<HTMLElement>('[data-key]')
    // Keys typed in a link or button inside a message belong to it, except the menu key.
    if (!node || (event.target !== node && !isMenuKey(event))) return
    const index = movedIndex(event, this.rows.findIndex((row) => row.item.key === node.dataset.key), this.rows.length)
    if (index !== null) {
      event.preventDefault()
      const key = this.rows[index].item.key
      this.takeFocusKey(key)
      this.list.reveal(key)?.focus({ preventScroll: true })
      return
    }
    if (isMenuKey(event)) {
      event.preventDefault()
      this.openMenu(event, menuPointOf(node))
      return
    }
    if (event.key === 'Enter') node.querySelector<HTMLElement>('.vk-image')?.click()
  }

  private senderOf(message: Message) {
    if (message.conversationType === ConversationType.GROUP) return kitCore.profiles.groupSender(message.targetId, message.senderUserId)
    return kitCore.profiles.user(message.senderUserId)
  }

  private itemAt(event: Event): HistoryItem | undefined {
    const node = (event.target as HTMLElement | null)?.closest<HTMLElement>('[data-key]')
    return node?.dataset.key ? this.list.drawnItem(node.dataset.key)?.item : undefined
  }

  private onClick(event: Event): void {
    const item = this.itemAt(event)
    if (!item) return
    const target = event.target as HTMLElement
    if (target.closest(`.${RESEND_CLASS}`)) {
      void kitCore.resendMessage(item)
      return
    }
    if (target.closest(`.${CANCEL_CLASS}`)) {
      kitCore.cancelSend(item)
      return
    }
    const { message, displayContent: content } = item
    if (message.messageType === MessageType.IMAGE && (event.target as HTMLElement).classList.contains('vk-image')) {
      const detail = {
        type: 'image',
        url: safeImageUrl(content.imageUri) ?? '',
        thumb: thumbnailUrl(content.content) ?? '',
        message: structuredClone(message),
      }
      this.dispatchEvent(new CustomEvent('tapMessage', { detail, bubbles: true }))
      return
    }
    const type = message.messageType === MessageType.FILE ? 'file' : message.messageType === MessageType.TEXT ? 'text' : 'other'
    this.dispatchEvent(new CustomEvent('tapMessage', { detail: { type, message: structuredClone(message) }, bubbles: true }))
  }

  private onContextMenu(event: MouseEvent): void {
    if (!this.itemAt(event)) return
    event.preventDefault()
    this.openMenu(event, { x: event.clientX, y: event.clientY })
  }

  private openMenu(event: Event, at: { x: number; y: number }): void {
    const item = this.itemAt(event)
    if (!item) return
    const entries = messageMenu(
      item,
      kitCore,
      { customMenu: this.customMenu, disableMenu: this.disableMenu, forwardList: this.forwardList },
      (text) => showToast(this, text),
    )
    openContextMenu(at.x, at.y, entries)
  }
}
