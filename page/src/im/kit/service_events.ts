// Applies what the IM service reports to the stores: new, recalled and deleted messages,
// changed and removed conversations. The stores announce the changes; nothing here
// talks to the page.
import { operations, type ImEvent, type Message, type Target } from '../lib'
import { GROUP_NOTICE_TYPE } from './preview'
import type { ProfileCache } from './profiles'
import type { ReadMarks } from './read_marks'
import type { KitState } from './state'

export class ServiceEvents {
  constructor(
    private readonly state: KitState,
    private readonly readMarks: ReadMarks,
    private readonly profiles: ProfileCache,
    /** Closes the open conversation (the service removed it). */
    private readonly closeOpen: () => void,
  ) {}

  apply(event: ImEvent): void {
    switch (event.type) {
      case 'message':
        this.applyMessage(event.message)
        break
      case 'recall':
        this.applyRecall(event.message)
        break
      case 'delete':
        this.applyDelete(event, event.messageUIds)
        break
      case 'conversation':
        this.state.conversations.upsert(event.conversation)
        if (this.state.isBeingRead(event.conversation)) this.readMarks.markRead(event.conversation)
        break
      case 'remove':
        this.readMarks.cancel(event)
        this.state.conversations.remove(event)
        if (this.state.isOpen(event)) this.closeOpen()
        break
      case 'unknown':
        break
    }
  }

  /** Also for the user's own recall, once the service has accepted it. */
  applyRecall(message: Message): void {
    this.state.conversations.applyRecall(message)
    this.state.history(message)?.recall(message)
    this.state.messagesChanged(message)
  }

  /** Also for the user's own delete, once the service has accepted it. */
  applyDelete(target: Target, messageUIds: string[]): void {
    const { client, conversations } = this.state
    this.state.history(target)?.remove(messageUIds)
    this.state.messagesChanged(target)
    const latest = conversations.get(target)?.latestMessage
    // The list's preview showed a deleted message: the service knows the one before it.
    if (latest && messageUIds.includes(latest.messageUId) && client) {
      void operations.getConversation(client, target).then((result) => {
        if (result.code === 0 && result.data) conversations.upsert(result.data)
      })
    }
  }

  private applyMessage(message: Message): void {
    const isBeingRead = this.state.isBeingRead(message)
    const history = this.state.history(message)
    // The display hook sees every new message, drawn now or not (it reacts to notices).
    if (history) history.merge([message], 'live')
    else this.state.pipeline.prepareMessage(message, 'live')
    // Only the service's own notices change a group; a member could send the same type.
    if (message.messageType === GROUP_NOTICE_TYPE && message.isSystemMessage) this.profiles.forgetGroup(message.targetId)
    const isNew = this.state.conversations.applyMessage(message, { isBeingRead, userId: this.state.userId })
    if (isBeingRead && message.messageDirection === 2 && message.isCounted) this.readMarks.markRead(message, true)
    if (history) this.state.messagesChanged(message)
    if (isNew && message.messageDirection === 2) this.state.changes.emit('received', message)
  }
}
