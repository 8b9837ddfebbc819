// Follows the connection: a reconnect of the same user reloads the list; another user
// signing in, or the user signing out, wipes everything the last one saw; a refused
// sign-in closes the conversation.
import type { ConnectionStatus } from '../lib'
import type { Loading } from './loading'
import type { ReadMarks } from './read_marks'
import type { KitState } from './state'

export class UserSwitch {
  /** The user of the last connection; another user's histories must not show. */
  private connectedUserId: string | null = null

  constructor(
    private readonly state: KitState,
    private readonly loading: Loading,
    private readonly readMarks: ReadMarks,
    private readonly closeOpen: () => void,
  ) {}

  followStatus(status: ConnectionStatus): void {
    this.state.changes.emit('status', status)
    if (status === 'rejected') this.closeOpen()
    if (status !== 'connected') return
    const { userId } = this.state
    if (this.connectedUserId !== null && this.connectedUserId !== userId) this.forgetUser()
    if (this.connectedUserId !== null) void this.loading.reloadConversations()
    this.connectedUserId = userId
    const open = this.state.openConversation
    if (open) this.loading.loadIfEmpty(open)
  }

  /** The user signed out: nothing of theirs stays, and the next sign-in starts afresh. */
  signOut(): void {
    this.forgetUser()
    this.connectedUserId = null
  }

  private forgetUser(): void {
    // The marks still waiting belong to the last user; the client now speaks for another.
    this.readMarks.cancelAll()
    this.closeOpen()
    this.state.forgetHistories()
    this.state.conversations.replaceAll([])
  }
}
