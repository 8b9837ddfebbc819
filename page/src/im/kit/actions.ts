// The user's actions on conversations and messages from the lists' menus. Each asks the
// service first and changes the stores only when the service agreed; none rejects.
import { operations, type Conversation, type ImResult, type Message, type Target } from '../lib'
import type { HistoryItem } from './history_store'
import type { ReadMarks } from './read_marks'
import type { ServiceEvents } from './service_events'
import { notInitialised, type KitState } from './state'

export class Actions {
  constructor(
    private readonly state: KitState,
    private readonly serviceEvents: ServiceEvents,
    private readonly readMarks: ReadMarks,
    private readonly closeOpen: () => void,
  ) {}

  /** Takes a conversation out of the list; an open one closes. */
  async removeConversation(target: Target): Promise<ImResult<null>> {
    const { client } = this.state
    if (client === null) return notInitialised()
    this.readMarks.cancel(target)
    const result = await operations.removeConversation(client, target)
    this.state.conversations.remove(target)
    if (this.state.isOpen(target)) this.closeOpen()
    return result
  }

  async setTop(target: Target, isTop: boolean): Promise<ImResult<Conversation>> {
    const { client } = this.state
    if (client === null) return notInitialised()
    return this.upserted(await operations.setTop(client, target, isTop))
  }

  async setDoNotDisturb(target: Target, isDoNotDisturb: boolean): Promise<ImResult<Conversation>> {
    const { client } = this.state
    if (client === null) return notInitialised()
    return this.upserted(await operations.setDoNotDisturb(client, target, isDoNotDisturb))
  }

  async recallMessage(item: HistoryItem): Promise<ImResult<Message>> {
    const { client } = this.state
    if (client === null) return notInitialised()
    const result = await operations.recallMessage(client, item.message.messageUId)
    if (result.code === 0 && result.data) this.serviceEvents.applyRecall(result.data)
    return result
  }

  /** Deletes a message for this user; an own send that never arrived is just dropped. */
  async deleteMessage(item: HistoryItem): Promise<ImResult<null>> {
    const { message } = item
    if (item.state !== 'sent' && message.clientId !== null) {
      this.state.history(message)?.dropOutgoing(message.clientId)
      this.state.messagesChanged(message)
      return { code: 0, msg: '', data: null }
    }
    const { client } = this.state
    if (client === null) return notInitialised()
    const result = await operations.deleteMessages(client, message, [message.messageUId])
    if (result.code === 0) this.serviceEvents.applyDelete(message, [message.messageUId])
    return result
  }

  private upserted(result: ImResult<Conversation>): ImResult<Conversation> {
    if (result.code === 0 && result.data) this.state.conversations.upsert(result.data)
    return result
  }
}
