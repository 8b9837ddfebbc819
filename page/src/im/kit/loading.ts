// Loads what the service keeps: the whole conversation list, and a conversation's
// history one page at a time, older pages as the user scrolls up.
import { operations, type Target } from '../lib'
import type { KitState } from './state'

const HISTORY_PAGE_SIZE = 50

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
  async loadOlder(target: Target): Promise<void> {
    const { client } = this.state
    const history = this.state.history(target)
    if (!history || history.isLoading || !history.hasMore || client === null) return
    history.isLoading = true
    this.state.messagesChanged(target)
    const result = await operations.getHistory(client, target, { before: history.oldestMessageId, count: HISTORY_PAGE_SIZE })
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
}
