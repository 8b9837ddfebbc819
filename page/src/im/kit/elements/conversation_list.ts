// <conversation-list>: the user's conversations, pinned first, then the latest first.
// Property `customMenu` adds items to the context menu. DOM events: `tapConversation`
// and `deleteConversation`, each with the conversation as `detail`.
// Keyboard: one row is in the tab order; the arrows, Home and End move between rows,
// Enter or Space opens one, Shift+F10 or the menu key opens its menu.
import { targetKey, type Conversation } from '../../lib'
import { kitCore } from '../core'
import { createStatusLine } from './connection_status'
import { openContextMenu, withCustomItems, type CustomMenuItem, type MenuEntry } from './context_menu'
import { applyBaseSize, element } from './dom'
import { renderConversationRow, rowSignature, type ConversationRowSnapshot } from './conversation_row'
import { isMenuKey, menuPointOf, movedIndex } from './keys'
import { installStyles } from './styles'
import { showToast } from './toast'
import { kitText } from '../texts'

interface DrawnRow {
  signature: string
  node: HTMLElement
}

export class ConversationListElement extends HTMLElement {
  static observedAttributes = ['base-size']
  customMenu: CustomMenuItem<Conversation>[] = []
  private readonly status = createStatusLine()
  private readonly scroller = element('div', 'vk-conv-scroll')
  private readonly unsubscribers: (() => void)[] = []
  private isRenderQueued = false
  private rows = new Map<string, DrawnRow>()
  /** The row that takes Tab: the one last focused, else the open one, else the first. */
  private focusKey: string | null = null

  constructor() {
    super()
    this.scroller.setAttribute('role', 'listbox')
    this.scroller.addEventListener('click', (event) => this.onClick(event))
    this.scroller.addEventListener('contextmenu', (event) => this.onContextMenu(event))
    this.scroller.addEventListener('keydown', (event) => this.onKeydown(event))
    this.scroller.addEventListener('focusin', (event) => {
      const row = (event.target as HTMLElement).closest<HTMLElement>('.vk-conv-row')
      if (row) this.takeFocusKey(row.dataset.key ?? null)
    })
  }

  connectedCallback(): void {
    installStyles()
    applyBaseSize(this, this.getAttribute('base-size'))
    this.scroller.setAttribute('aria-label', kitText('conversationsLabel'))
    this.append(this.status.node, this.scroller)
    const render = () => this.queueRender()
    this.unsubscribers.push(
      kitCore.changes.on('conversations', render),
      kitCore.changes.on('profiles', render),
      kitCore.changes.on('open', render),
      kitCore.changes.on('status', (status) => this.status.update(status)),
    )
    this.status.update(kitCore.connectionStatus)
    this.render()
  }

  disconnectedCallback(): void {
    for (const unsubscribe of this.unsubscribers.splice(0)) unsubscribe()
  }

  attributeChangedCallback(name: string, _old: string | null, value: string | null): void {
    if (name === 'base-size') applyBaseSize(this, value)
  }

  private queueRender(): void {
    if (this.isRenderQueued) return
    this.isRenderQueued = true
    requestAnimationFrame(() => {
      this.isRenderQueued = false
      this.render()
    })
  }

  /** Draws the rows again, reusing each row whose snapshot did not change. */
  private render(): void {
    const focusedKey = this.scroller.contains(document.activeElement) ? ((document.activeElement as HTMLElement).dataset.key ?? null) : null
    const open = kitCore.currentConversation
    const rows = new Map<string, DrawnRow>()
    const nodes: HTMLElement[] = kitCore.conversations.list().map((conversation) => {
      const key = targetKey(conversation)
      const profile = kitCore.profiles.conversation(conversation)
      const snapshot: ConversationRowSnapshot = {
        conversation,
        name: profile?.name || conversation.targetId,
        portraitUri: profile?.portraitUri ?? '',
        preview: kitCore.previewOf(conversation),
        isOpen: !!open && targetKey(open) === key,
      }
      const signature = rowSignature(snapshot)
      const drawn = this.rows.get(key)
      const row = drawn?.signature === signature ? drawn : { signature, node: renderConversationRow(snapshot) }
      row.node.dataset.key = key
      rows.set(key, row)
      return row.node
    })
    this.rows = rows
    if (nodes.length === 0) nodes.push(element('div', 'vk-empty', kitText(kitCore.conversations.isLoaded ? 'noConversations' : 'loading')))
    this.scroller.replaceChildren(...nodes)
    this.takeFocusKey(this.focusKey !== null && rows.has(this.focusKey) ? this.focusKey : open ? targetKey(open) : null)
    // A row drawn anew for a focused conversation (its preview changed) keeps the focus.
    if (focusedKey !== null && !this.scroller.contains(document.activeElement)) rows.get(focusedKey)?.node.focus({ preventScroll: true })
  }

  /** Puts the row of `key` (or the first row) alone in the tab order. */
  private takeFocusKey(key: string | null): void {
    const chosen = key !== null && this.rows.has(key) ? key : (this.rows.keys().next().value ?? null)
    this.focusKey = chosen
    for (const [rowKey, row] of this.rows) row.node.tabIndex = rowKey === chosen ? 0 : -1
  }

  private onKeydown(event: KeyboardEvent): void {
    const row = (event.target as HTMLElement).closest<HTMLElement>('.vk-conv-row')
    if (!row) return
    const nodes = [...this.rows.values()].map((drawn) => drawn.node)
    const index = movedIndex(event, nodes.indexOf(row), nodes.length)
    if (index !== null) {
      event.preventDefault()
      nodes[index].focus()
      nodes[index].scrollIntoView({ block: 'nearest' })
      return
    }
    if ((event.key === 'Enter' || event.key === ' ') && !event.altKey && !event.ctrlKey) {
      event.preventDefault()
      row.click()
      return
    }
    if (isMenuKey(event)) {
      event.preventDefault()
      const conversation = this.conversationAt(event)
      if (conversation) this.openMenu(conversation, menuPointOf(row))
    }
  }

  private conversationAt(event: Event): Conversation | undefined {
    const row = (event.target as HTMLElement | null)?.closest<HTMLElement>('.vk-conv-row')
    if (!row) return undefined
    return kitCore.conversations.get({ conversationType: Number(row.dataset.conversationType), targetId: row.dataset.targetId ?? '' })
  }

  private onClick(event: Event): void {
    const conversation = this.conversationAt(event)
    if (!conversation) return
    this.dispatchEvent(new CustomEvent('tapConversation', { detail: conversation, bubbles: true }))
    void kitCore.selectConversation(conversation).then((result) => {
      if (result.code !== 0) showToast(this, kitText('openFailed'))
    })
  }

  private onContextMenu(event: MouseEvent): void {
    const conversation = this.conversationAt(event)
    if (!conversation) return
    event.preventDefault()
    this.openMenu(conversation, { x: event.clientX, y: event.clientY })
  }

  private openMenu(conversation: Conversation, at: { x: number; y: number }): void {
    const entries: MenuEntry[] = [
      {
        label: kitText(conversation.isTop ? 'unpin' : 'pin'),
        action: () => this.report(kitCore.setTop(conversation, !conversation.isTop), kitText('actionFailed')),
      },
      {
        label: kitText(conversation.isDoNotDisturb ? 'unmute' : 'mute'),
        action: () => this.report(kitCore.setDoNotDisturb(conversation, !conversation.isDoNotDisturb), kitText('actionFailed')),
      },
      { label: kitText('deleteConversation'), action: () => void this.deleteConversation(conversation) },
    ]
    // The page gets a copy, so that its callback cannot change the kit's record.
    openContextMenu(at.x, at.y, withCustomItems(entries, this.customMenu, () => structuredClone(conversation)))
  }

  private async deleteConversation(conversation: Conversation): Promise<void> {
    // The kit drops it from the list even when the service could not be told; the next
    // reload brings it back in that case.
    await kitCore.removeConversation(conversation)
    this.dispatchEvent(new CustomEvent('deleteConversation', { detail: conversation, bubbles: true }))
  }

  private report(pending: Promise<{ code: number }>, failureText: string): void {
    void pending.then((result) => {
      if (result.code !== 0) showToast(this, failureText)
    })
  }
}
