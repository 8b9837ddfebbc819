// The unread total of the window title, the launcher badge and the Messages entry.
import type { Conversation } from '../lib'

/** Unread messages over the listed conversations; muted (do-not-disturb) conversations add nothing. */
export function unreadTotal(conversations: readonly Conversation[]): number {
  let total = 0
  for (const conversation of conversations) {
    if (conversation.isDoNotDisturb) continue
    const count = conversation.unreadMessageCount
    if (Number.isSafeInteger(count) && count > 0) total += count
  }
  return total
}
