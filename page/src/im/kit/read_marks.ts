// Read marks: a conversation read on screen shows no unread count at once, and the
// service hears of it a moment later, once per burst of live messages.
import { operations, targetKey, type Target } from '../lib'
import type { KitState } from './state'

const CLEAR_UNREAD_DELAY_MS = 300

export class ReadMarks {
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>()

  constructor(private readonly state: KitState) {}

  /** `isServerBehind`: a message was read here that the service still counts as unread. */
  markRead(target: Target, isServerBehind = false): void {
    const conversation = this.state.conversations.get(target)
    const isUnreadHere = !!conversation && (conversation.unreadMessageCount > 0 || conversation.hasMentioned)
    if (!isUnreadHere && !isServerBehind) return
    this.state.conversations.markRead(target)
    const key = targetKey(target)
    clearTimeout(this.timers.get(key))
    this.timers.set(
      key,
      setTimeout(() => {
        this.timers.delete(key)
        const { client } = this.state
        if (client) void operations.clearUnread(client, target)
      }, CLEAR_UNREAD_DELAY_MS),
    )
  }
}
