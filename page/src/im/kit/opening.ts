// The open conversation: opening one loads its history and reads it (once the user can
// see the window); closing one makes what arrives count as unread again. Both are announced on the bus for the page.
import { newConversation, type Conversation, type Target } from '../lib'
import { decode, isRecord } from '../../platform/decode'
import { decodeConversation } from '../lib/records'
import { CoreEvent, type EventBus } from './bus'
import type { Loading } from './loading'
import type { ReadMarks } from './read_marks'
import type { KitState } from './state'

export class Opening {
  constructor(
    private readonly state: KitState,
    private readonly bus: EventBus,
    private readonly loading: Loading,
    private readonly readMarks: ReadMarks,
  ) {
    // The user looks again: what arrived in the open conversation meanwhile is read now.
    state.attention.changes.on('attending', (isAttending) => {
      const open = state.openConversation
      if (isAttending && open) readMarks.markRead(open)
    })
  }

  /** Opens a conversation chosen in the kit and tells the page. */
  select(conversation: Conversation): void {
    this.open(conversation)
    this.bus.emit(CoreEvent.SWITCH_CONVERSATION, this.state.openConversation)
  }

  /** Follows a switch the page announced; the page's own emit tells its listeners. */
  follow(payload: unknown): void {
    if (!isRecord(payload) || typeof payload.targetId !== 'string' || typeof payload.conversationType !== 'number') return
    const target: Target = { conversationType: payload.conversationType, targetId: payload.targetId }
    if (this.state.isOpen(target)) return
    // The page may announce a bare target: a record the kit lists must be whole.
    const decoded = decode(payload, decodeConversation)
    this.open(this.state.conversations.get(target) ?? (decoded.ok ? decoded.value : newConversation(target)))
  }

  close(): void {
    const closing = this.state.openConversation
    if (closing === null) return
    this.readMarks.flush(closing)
    this.state.openConversation = null
    this.state.changes.emit('open', null)
    this.bus.emit(CoreEvent.SWITCH_CONVERSATION, null)
  }

  private open(conversation: Conversation): void {
    const { conversations } = this.state
    this.state.openConversation = conversation
    if (!conversations.get(conversation)) conversations.upsert(conversation)
    this.state.historyOf(conversation)
    this.loading.loadIfEmpty(conversation)
    if (this.state.attention.isAttending) this.readMarks.markRead(conversation)
    this.state.changes.emit('open', conversation)
  }
}
