// Sends on their way to the service. Each waits for a signed-in session (at most
// SEND_GIVE_UP_MS), goes out with its clientId, and settles exactly once:
//   stored by the service          -> sent;
//   refused by the service         -> failed at once and never sent again: an error answer
//                                     would come back after every reconnect;
//   connection lost before answer  -> waits and goes out again after the reconnect (the
//                                     service keeps one copy per clientId), but failed
//                                     once it was in flight at MAX_DROPS_IN_FLIGHT drops:
//                                     a frame the service closes the session on (or
//                                     dies of) would otherwise drop every reconnect;
//   no answer in time              -> sent again at once with the same clientId;
//   session ended or refused       -> failed.
import { ErrorCode } from './constants'
import type { Answer } from './connection'
import { log } from './logger'
import { decodeMessageAnswer, type Message, type Target } from './records'
import { failure, fromAnswer, type ImResult } from './result'

export interface OutgoingMessage extends Target {
  messageType: string
  content: Record<string, unknown>
  isPersisted?: boolean
  isCounted?: boolean
}

/** How long a send may wait for a connection before it is reported as failed. */
export const SEND_GIVE_UP_MS = 60_000
export const MAX_DROPS_IN_FLIGHT = 3

/** Sends one request on the signed-in session; null when there is none. */
export type LiveRequest = (op: string, args: Record<string, unknown>) => Promise<Answer> | null

interface PendingSend {
  clientId: string
  message: OutgoingMessage
  resolve(result: ImResult<Message>): void
  giveUp: ReturnType<typeof setTimeout>
  isInFlight: boolean
  dropsInFlight: number
}

export class Outbox {
  private readonly pending = new Map<string, PendingSend>()

  constructor(private readonly liveRequest: LiveRequest) {}

  /** Queues a send and tries it at once. Never rejects. */
  add(message: OutgoingMessage, clientId: string): Promise<ImResult<Message>> {
    return new Promise((resolve) => {
      const giveUp = setTimeout(() => this.settle(clientId, failure(ErrorCode.NETWORK_UNAVAILABLE, 'not sent')), SEND_GIVE_UP_MS)
      const pending: PendingSend = { clientId, message, resolve, giveUp, isInFlight: false, dropsInFlight: 0 }
      this.pending.set(clientId, pending)
      void this.transmit(pending)
    })
  }

  /** The session is signed in again: everything waiting goes out. */
  flush(): void {
    for (const pending of this.pending.values()) void this.transmit(pending)
  }

  failAll(code: number, msg: string): void {
    for (const clientId of [...this.pending.keys()]) this.settle(clientId, failure(code, msg))
  }

  private async transmit(pending: PendingSend): Promise<void> {
    if (pending.isInFlight) return
    const { message, clientId } = pending
    const request = this.liveRequest('sendMessage', {
      conversationType: message.conversationType,
      targetId: message.targetId,
      messageType: message.messageType,
      content: message.content,
      clientId,
      isPersisted: message.isPersisted ?? true,
      isCounted: message.isCounted ?? true,
    })
    if (request === null) return
    pending.isInFlight = true
    const answer = await request
    pending.isInFlight = false
    if (!this.pending.has(clientId)) return
    if (!answer.ok && answer.code === ErrorCode.NETWORK_UNAVAILABLE) {
      pending.dropsInFlight += 1
      if (pending.dropsInFlight < MAX_DROPS_IN_FLIGHT) return // goes out again on `flush`
      log(2, `send ${clientId} failed for good: the connection dropped each of ${MAX_DROPS_IN_FLIGHT} times it was on its way`)
      this.settle(clientId, failure(ErrorCode.NETWORK_UNAVAILABLE, 'the connection dropped each time it was sent'))
      return
    }
    if (!answer.ok && answer.code === ErrorCode.TIMEOUT) {
      // The service may have stored it; the same clientId makes the retry safe.
      void this.transmit(pending)
      return
    }
    const result = fromAnswer(answer, decodeMessageAnswer)
    if (result.code !== 0) log(2, `send ${clientId} failed for good: ${result.code} ${result.msg}`)
    this.settle(clientId, result)
  }

  private settle(clientId: string, result: ImResult<Message>): void {
    const pending = this.pending.get(clientId)
    if (!pending) return
    clearTimeout(pending.giveUp)
    this.pending.delete(clientId)
    pending.resolve(result)
  }
}
