// The user's own messages: each shows at once as sending, then as sent or failed.
import * as RongIMLib from '../lib'
import { BaseMessage, MessageType, newClientId, type ImResult, type Message, type Target } from '../lib'
import type { HistoryItem } from './history_store'
import type { ForwardTarget } from './options'
import { MAX_FORWARD_TARGETS, draftMessage, isValidTarget } from './outgoing'
import { notInitialised, type KitState } from './state'

export class Sending {
  constructor(private readonly state: KitState) {}

  /** Text and quoted replies pass the page's send hook first. Resolves the library's result; never rejects. */
  async send(target: Target, message: BaseMessage): Promise<ImResult<Message>> {
    const { client, conversations, pipeline } = this.state
    if (client === null) return notInitialised()
    const clientId = newClientId()
    const draft = draftMessage(target, message, clientId, client.userId ?? '')
    if (message.messageType === MessageType.TEXT || message.messageType === MessageType.REFERENCE) {
      draft.content = pipeline.prepareSend(draft)
    }
    const history = this.state.history(target)
    history?.addOutgoing(draft)
    conversations.applyOutgoing(draft)
    this.state.messagesChanged(target)
    const result = await RongIMLib.sendMessage(
      target,
      new BaseMessage(draft.messageType, draft.content, draft.isPersisted, draft.isCounted),
      clientId,
    )
    if (result.code === 0 && result.data) {
      history?.settleOutgoing(clientId, result.data)
      conversations.applyMessage(result.data, { isOpen: false, userId: this.state.userId })
    } else {
      history?.failOutgoing(clientId)
    }
    this.state.messagesChanged(target)
    return result
  }

  /** Sends a copy of a message to each target (at most six); returns how many went out. */
  async forward(item: HistoryItem, targets: ForwardTarget[]): Promise<number> {
    const valid = targets.filter(isValidTarget).slice(0, MAX_FORWARD_TARGETS)
    const results = await Promise.all(
      valid.map((target) => this.send(target, new BaseMessage(item.message.messageType, item.message.content))),
    )
    return results.filter((r) => r.code === 0).length
  }
}
