// Read marks: a conversation read on screen shows no unread count at once, and the
// service hears of it a moment later, once per burst of live messages. The mark names
// the newest message shown (`upTo`), so that messages arriving after the user left are
// not marked read with it; closing the conversation sends a waiting mark at once, for a
// service that marks up to its newest message whatever `upTo` says.
import { operations, targetKey, type Target } from '../lib'
import type { KitState } from './state'

const CLEAR_UNREAD_DELAY_MS = 300

interface WaitingMark {
  target: Target
  /** `sentTime` of the newest message shown when the mark was made. */
  upTo: number
  timer: ReturnType<typeof setTimeout>
}

export class ReadMarks {
  private readonly waiting = new Map<string, WaitingMark>()

  constructor(private readonly state: KitState) {}

  /** `isServerBehind`: a message was read here that the service still counts as unread. */
  markRead(target: Target, isServerBehind = false): void {
    const conversation = this.state.conversations.get(target)
    const isUnreadHere = !!conversation && (conversation.unreadMessageCount > 0 || conversation.hasMentioned)
    if (!isUnreadHere && !isServerBehind) return
    this.state.conversations.markRead(target)
    const upTo = this.newestShown(target)
    if (upTo === null) return
    const key = targetKey(target)
    const earlier = this.waiting.get(key)
    if (earlier) clearTimeout(earlier.timer)
    this.waiting.set(key, {
      target,
      upTo: Math.max(upTo, earlier?.upTo ?? 0),
      timer: setTimeout(() => this.send(key), CLEAR_UNREAD_DELAY_MS),
    })
  }

  /** The conversation is closing: its waiting mark goes out now. */
  flush(target: Target): void {
    const key = targetKey(target)
    const mark = this.waiting.get(key)
    if (!mark) return
    clearTimeout(mark.timer)
    this.send(key)
  }

  /** The conversation left the list: a mark now would bring its record back. */
  cancel(target: Target): void {
    const key = targetKey(target)
    clearTimeout(this.waiting.get(key)?.timer)
    this.waiting.delete(key)
  }

  /** Another user signed in: the last user's marks are dropped. */
  cancelAll(): void {
    for (const mark of this.waiting.values()) clearTimeout(mark.timer)
    this.waiting.clear()
  }

  private send(key: string): void {
    const mark = this.waiting.get(key)
    this.waiting.delete(key)
    const { client } = this.state
    if (mark && client) void operations.clearUnread(client, mark.target, mark.upTo)
  }

  /** Stored messages only: an own send on its way carries this machine's clock. */
  private newestShown(target: Target): number | null {
    const latest = this.state.conversations.get(target)?.latestMessage
    if (latest && latest.messageUId !== '') return latest.sentTime
    const items = this.state.history(target)?.items() ?? []
    for (let i = items.length - 1; i >= 0; i -= 1) if (items[i].message.messageUId !== '') return items[i].message.sentTime
    return null
  }
}
