// Loads what the service keeps: the whole conversation list, and a conversation's
// history one page at a time, older pages as the user scrolls up.
import { operations, targetKey, type Target } from '../lib'
import type { ConversationHistory } from './history_store'
import type { KitState } from './state'

const HISTORY_PAGE_SIZE = 50
/** The service's largest page, for walking back to a message far up. */
const LARGEST_PAGE_SIZE = 100
/** A found message shows with at least this many messages before it, when there are. */
const CONTEXT_BEFORE_FOUND = 10

export class Loading {
  constructor(private readonly state: KitState) {}

  async reloadConversations(): Promise<void> {
    const { client, conversations } = this.state
    if (client === null) return
    const all = await operations.getAllConversations(client)
    if (all.code !== 0 || !all.data) return
    conversations.replaceAll(all.data)
    // The open conversation stays listed even when the service has no messages in it yet.
    const open = this.state.openConversation
    if (open && !conversations.get(open)) conversations.upsert(open)
  }

  /** Loads the page of history before the oldest loaded message. */
  async loadOlder(target: Target, count = HISTORY_PAGE_SIZE): Promise<void> {
    const { client } = this.state
    const history = this.state.history(target)
    if (!history || history.isLoading || !history.hasMore || client === null) return
    history.isLoading = true
    this.state.messagesChanged(target)
    const result = await operations.getHistory(client, target, { before: history.oldestMessageId, count })
    history.isLoading = false
    if (result.code === 0 && result.data) {
      history.merge(result.data.messages, 'history')
      history.hasMore = result.data.hasMore
    }
    this.state.messagesChanged(target)
  }

  /** Asks again for a history whose first load failed (offline). */
  loadIfEmpty(target: Target): void {
    if (this.state.history(target)?.items().length === 0) void this.loadOlder(target)
  }

  /**
   * Loads older pages until the history holds the message, at most `maxPages` of them, and
   * one page more when it is among the oldest loaded, so that it shows with what led to it. False when the history
   * ends (or fails to load) first, or the conversation is closed meanwhile.
   */
  async loadUntil(target: Target, messageUId: string, maxPages: number): Promise<boolean> {
    const indexIn = (history: ConversationHistory) => history.items().findIndex((item) => item.message.messageUId === messageUId)
    for (let page = 0; page <= maxPages; ) {
      const history = this.state.history(target)
      if (!history || !this.state.isOpen(target)) return false
      const index = indexIn(history)
      if (index >= 0) {
        if (index < CONTEXT_BEFORE_FOUND) await this.loadOlder(target, LARGEST_PAGE_SIZE)
        return true
      }
      if (history.isLoading) {
        await this.nextChange(target)
        continue
      }
      if (!history.hasMore) return false
      const oldest = history.oldestMessageId
      await this.loadOlder(target, LARGEST_PAGE_SIZE)
      // A page that brought nothing older failed: asking again would not end.
      if (history.oldestMessageId === oldest) return false
      page += 1
    }
    return false
  }

  private nextChange(target: Target): Promise<void> {
    const key = targetKey(target)
    return new Promise((resolve) => {
      const stop = this.state.changes.on('messages', (changed) => {
        if (changed !== key) return
        stop()
        resolve()
      })
    })
  }
}
