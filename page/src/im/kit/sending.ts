// The user's own messages: each shows at once, then as sent or failed. A message whose
// content must be made first (an upload) shows as preparing, with its progress, and can be
// cancelled. A failed one can be sent again: it keeps its client id, and the service
// answers a repeated client id with the first message, so a resend never arrives twice.
import * as RongIMLib from '../lib'
import { BaseMessage, MessageType, newClientId, type ImResult, type Message, type Target } from '../lib'
import type { HistoryItem, OutgoingChange } from './history_store'
import type { ForwardTarget } from './options'
import { MAX_FORWARD_TARGETS, draftMessage, isValidTarget } from './outgoing'
import { notInitialised, type KitState } from './state'

/**
 * Makes the content of a message that is shown before it exists: reports progress (0 to
 * 1), stops when `signal` aborts, and resolves with the message, or null when it could
 * not be made (it then reports why itself).
 */
export type PrepareMessage = (report: (fraction: number) => void, signal: AbortSignal) => Promise<BaseMessage | null>

/** Result codes of sends that ended before the service was asked. */
export const SendErrorCode = {
  /** The preparation gave no message. */
  NOT_PREPARED: 30101,
  /** The user cancelled it. */
  CANCELLED: 30102,
} as const

interface PendingSend {
  target: Target
  draft: Message
  prepare: PrepareMessage | null
  controller: AbortController | null
  isRunning: boolean
}

export class Sending {
  private readonly pending = new Map<string, PendingSend>()

  constructor(private readonly state: KitState) {}

  /** Text and quoted replies pass the page's send hook first. Resolves the library's result; never rejects. */
  send(target: Target, message: BaseMessage): Promise<ImResult<Message>> {
    return this.start(target, message, null)
  }

  /** Shows `placeholder` at once, then sends what `prepare` makes. Never rejects. */
  sendPrepared(target: Target, placeholder: BaseMessage, prepare: PrepareMessage): Promise<ImResult<Message>> {
    return this.start(target, placeholder, prepare)
  }

  /** Sends a failed own message again, preparing it again if it never got that far. */
  resend(clientId: string): Promise<ImResult<Message>> | null {
    const pending = this.pending.get(clientId)
    if (!pending || pending.isRunning) return null
    return this.deliver(clientId, pending)
  }

  /** Aborts the preparation of an own message; the message disappears. */
  cancel(clientId: string): void {
    this.pending.get(clientId)?.controller?.abort()
  }

  /** Forgets an own message that the user deleted before it went out. */
  forget(clientId: string): void {
    this.cancel(clientId)
    this.pending.delete(clientId)
  }

  /** Sends a copy of a message to each target (at most six); returns how many went out. */
  async forward(item: HistoryItem, targets: ForwardTarget[]): Promise<number> {
    const valid = targets.filter(isValidTarget).slice(0, MAX_FORWARD_TARGETS)
    const results = await Promise.all(
      valid.map((target) => this.send(target, new BaseMessage(item.message.messageType, item.message.content))),
    )
    return results.filter((r) => r.code === 0).length
  }

  private start(target: Target, message: BaseMessage, prepare: PrepareMessage | null): Promise<ImResult<Message>> {
    const { client, conversations, pipeline } = this.state
    if (client === null) return Promise.resolve(notInitialised())
    const clientId = newClientId()
    const draft = draftMessage(target, message, clientId, client.userId ?? '')
    if (message.messageType === MessageType.TEXT || message.messageType === MessageType.REFERENCE) {
      draft.content = pipeline.prepareSend(draft)
    }
    const pending: PendingSend = { target, draft, prepare, controller: null, isRunning: false }
    this.pending.set(clientId, pending)
    this.state.history(target)?.addOutgoing(draft, prepare ? 'preparing' : 'sending')
    conversations.applyOutgoing(draft)
    this.state.messagesChanged(target)
    return this.deliver(clientId, pending)
  }

  private async deliver(clientId: string, pending: PendingSend): Promise<ImResult<Message>> {
    pending.isRunning = true
    try {
      if (pending.prepare) {
        const failure = await this.runPreparation(clientId, pending)
        if (failure) return failure
      }
      return await this.sendDraft(clientId, pending)
    } finally {
      pending.isRunning = false
    }
  }

  /** Null when the draft now holds the prepared content; else why it ended. */
  private async runPreparation(clientId: string, pending: PendingSend): Promise<ImResult<Message> | null> {
    const { target, prepare } = pending
    if (!prepare) return null
    const controller = new AbortController()
    pending.controller = controller
    this.update(target, clientId, { state: 'preparing', progress: 0 })
    const report = (fraction: number) => {
      if (!controller.signal.aborted) this.update(target, clientId, { progress: Math.min(1, Math.max(0, fraction)) })
    }
    const message = await prepare(report, controller.signal).catch(() => null)
    pending.controller = null
    if (controller.signal.aborted) {
      this.pending.delete(clientId)
      this.state.history(target)?.dropOutgoing(clientId)
      this.state.messagesChanged(target)
      return { code: SendErrorCode.CANCELLED, msg: 'cancelled' }
    }
    if (message === null) {
      this.update(target, clientId, { state: 'failed' })
      return { code: SendErrorCode.NOT_PREPARED, msg: 'not prepared' }
    }
    // Prepared once: a resend after a failed delivery sends this content again.
    pending.prepare = null
    pending.draft = { ...pending.draft, messageType: message.messageType, content: draftMessage(target, message, clientId, '').content }
    this.update(target, clientId, { state: 'sending', content: pending.draft.content })
    return null
  }

  private async sendDraft(clientId: string, pending: PendingSend): Promise<ImResult<Message>> {
    const { target, draft } = pending
    this.update(target, clientId, { state: 'sending' })
    const result = await RongIMLib.sendMessage(
      target,
      new BaseMessage(draft.messageType, draft.content, draft.isPersisted, draft.isCounted),
      clientId,
    )
    if (result.code === 0 && result.data) {
      this.pending.delete(clientId)
      this.state.history(target)?.settleOutgoing(clientId, result.data)
      this.state.conversations.applyMessage(result.data, { isBeingRead: false, userId: this.state.userId })
    } else {
      this.update(target, clientId, { state: 'failed' })
    }
    this.state.messagesChanged(target)
    return result
  }

  private update(target: Target, clientId: string, change: OutgoingChange): void {
    const history = this.state.history(target)
    if (!history) return
    history.updateOutgoing(clientId, change)
    this.state.messagesChanged(target)
  }
}
