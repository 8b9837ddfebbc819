// The IM client: one signed-in session that stays connected. It reconnects with backoff,
// catches up on missed events by seq after every (re)connect, and keeps sends alive
// across a drop by resending them with the same clientId (the service sends each once).
import { ErrorCode } from './constants'
import { Connection, browserSocket, type Answer, type SocketFactory } from './connection'
import { decode } from './decode'
import { EventSequencer } from './event_sequencer'
import { Listeners } from './listeners'
import { decodeConnectAnswer, decodeEvent, decodeMessageAnswer, decodeSyncPage, type ImEvent, type Message, type Target } from './records'
import { failure, fromAnswer, success, type ImResult } from './result'
import type { SeqStore } from './seq_store'

export type ConnectionStatus = 'idle' | 'connecting' | 'connected' | 'reconnecting' | 'rejected'

export interface ClientEvents extends Record<string, unknown> {
  /** An event new to this client, in seq order (live pushes and synced ones alike). */
  event: ImEvent
  status: ConnectionStatus
  /** The client has no event history to sync from: whoever shows conversations reloads them. */
  reset: undefined
}

export interface ClientOptions {
  url: string
  appKey: string
  seqStore: SeqStore
  makeSocket?: SocketFactory
  /** Backoff before reconnect attempt n (0-based); jitter is added by the default. */
  reconnectDelayMs?: (attempt: number) => number
}

export interface OutgoingMessage extends Target {
  messageType: string
  content: Record<string, unknown>
  isPersisted?: boolean
  isCounted?: boolean
}

/** How long a send may wait for a connection before it is reported as failed. */
export const SEND_GIVE_UP_MS = 60_000
const SYNC_PAGE_LIMIT = 200
const AUTH_FAILURES = new Set([4001, 4002])

export function defaultReconnectDelay(attempt: number): number {
  const base = Math.min(30_000, 1000 * 2 ** attempt)
  return base * (0.8 + Math.random() * 0.4)
}

interface PendingSend {
  clientId: string
  message: OutgoingMessage
  resolve(result: ImResult<Message>): void
  giveUp: ReturnType<typeof setTimeout>
  isInFlight: boolean
}

let clientIdCounter = 0
/** An id for one send, unique for this sender: the service sends a repeated one only once. */
export function newClientId(): string {
  clientIdCounter += 1
  const random = globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random().toString(36).slice(2)}`
  return `${random}-${clientIdCounter}`
}

export class ImClient {
  readonly events = new Listeners<ClientEvents>()
  private connection: Connection | null = null
  private token: string | null = null
  private currentUserId: string | null = null
  private currentStatus: ConnectionStatus = 'idle'
  private sequencer: EventSequencer | null = null
  private sequencerUserId: string | null = null
  private isSyncing = false
  private reconnectAttempt = 0
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null
  private readonly pendingSends = new Map<string, PendingSend>()
  private readonly makeSocket: SocketFactory
  private readonly reconnectDelay: (attempt: number) => number

  constructor(private readonly options: ClientOptions) {
    this.makeSocket = options.makeSocket ?? browserSocket
    this.reconnectDelay = options.reconnectDelayMs ?? defaultReconnectDelay
  }

  get status(): ConnectionStatus {
    return this.currentStatus
  }

  get userId(): string | null {
    return this.currentUserId
  }

  /**
   * Signs in with an IM token. Resolves the outcome of the first attempt; after a network
   * failure the client keeps retrying in the background. A token already connected
   * resolves at once. Never rejects.
   */
  async connect(token: string): Promise<ImResult<{ userId: string }>> {
    if (token === this.token && this.currentUserId !== null) {
      if (this.currentStatus === 'connected') return success({ userId: this.currentUserId })
      if (this.currentStatus === 'reconnecting') {
        // The same session is only waiting to come back: starting over would fail the
        // sends waiting for it. Someone is looking, so try at once instead of after the backoff.
        this.retryNow()
        return success({ userId: this.currentUserId })
      }
    }
    this.disconnect()
    this.token = token
    return this.attempt()
  }

  /** Ends the session; pending sends fail. */
  disconnect(): void {
    this.token = null
    this.currentUserId = null
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer)
    this.reconnectTimer = null
    this.connection?.close()
    this.connection = null
    this.failPendingSends(ErrorCode.NOT_CONNECTED, 'disconnected')
    this.setStatus('idle')
  }

  /** Sends one request on the live session; NOT_CONNECTED when there is none. Never rejects. */
  request(op: string, args: Record<string, unknown>): Promise<Answer> {
    if (this.connection === null || this.currentStatus !== 'connected') {
      return Promise.resolve({ ok: false, code: ErrorCode.NOT_CONNECTED, message: 'not connected' })
    }
    return this.connection.request(op, args)
  }

  /**
   * Sends a message. While offline it waits (up to SEND_GIVE_UP_MS) and goes out after the
   * reconnect; a lost answer is retried with the same clientId. Never rejects.
   */
  send(message: OutgoingMessage, clientId = newClientId()): Promise<ImResult<Message>> {
    if (this.token === null || this.currentStatus === 'rejected') {
      return Promise.resolve(failure(ErrorCode.NOT_CONNECTED, 'not connected'))
    }
    return new Promise((resolve) => {
      const pending: PendingSend = {
        clientId,
        message,
        resolve,
        isInFlight: false,
        giveUp: setTimeout(() => this.settleSend(clientId, failure(ErrorCode.NETWORK_UNAVAILABLE, 'not sent')), SEND_GIVE_UP_MS),
      }
      this.pendingSends.set(clientId, pending)
      void this.transmit(pending)
    })
  }

  private async attempt(): Promise<ImResult<{ userId: string }>> {
    const token = this.token
    if (token === null) return failure(ErrorCode.NOT_CONNECTED, 'disconnected')
    this.setStatus(this.reconnectAttempt === 0 ? 'connecting' : 'reconnecting')
    const connection = await Connection.open(this.options.url, this.makeSocket, {
      onPush: (raw) => this.receivePush(raw),
      onDrop: (code) => this.handleDrop(connection, code),
    })
    if (this.token !== token) {
      connection?.close()
      return failure(ErrorCode.NOT_CONNECTED, 'disconnected')
    }
    if (connection === null) {
      this.scheduleReconnect()
      return failure(ErrorCode.NETWORK_UNAVAILABLE, 'cannot reach the IM service')
    }
    this.connection = connection
    const answer = await connection.request('connect', { appKey: this.options.appKey, token, clientInfo: 'velmora' })
    const result = fromAnswer(answer, decodeConnectAnswer)
    if (result.code !== 0 || result.data === undefined) {
      if (AUTH_FAILURES.has(result.code)) this.reject(connection)
      else this.dropAndRetry(connection)
      return failure(result.code, result.msg)
    }
    this.currentUserId = result.data.userId
    this.reconnectAttempt = 0
    this.setStatus('connected')
    this.startSequence(result.data.userId, result.data.seq)
    await this.sync()
    for (const pending of this.pendingSends.values()) void this.transmit(pending)
    return success({ userId: result.data.userId })
  }

  private startSequence(userId: string, serviceSeq: number): void {
    // A reconnect of the same user goes on from where it was.
    if (this.sequencer !== null && this.sequencerUserId === userId && this.sequencer.lastSeq <= serviceSeq) return
    const apply = (event: ImEvent) => {
      if (event.seq > 0) this.options.seqStore.save(userId, event.seq)
      this.events.emit('event', event)
    }
    this.sequencerUserId = userId
    const stored = this.options.seqStore.load(userId)
    // A stored seq ahead of the service means the service's data was reset: start over.
    if (stored !== null && stored <= serviceSeq) {
      this.sequencer = new EventSequencer(stored, apply)
      return
    }
    this.sequencer = new EventSequencer(serviceSeq, apply)
    this.options.seqStore.save(userId, serviceSeq)
    this.events.emit('reset', undefined)
  }

  private receivePush(raw: unknown): void {
    const decoded = decode(raw, decodeEvent)
    if (!decoded.ok || this.sequencer === null) return
    if (this.isSyncing) {
      this.sequencer.offer(decoded.value)
      return
    }
    if (this.sequencer.offer(decoded.value) === 'held') void this.sync()
  }

  /** Fetches events after the last applied seq until the service has no more and no gap is left. */
  private async sync(): Promise<void> {
    if (this.isSyncing || this.sequencer === null || this.connection === null) return
    this.isSyncing = true
    const connection = this.connection
    const sequencer = this.sequencer
    try {
      for (;;) {
        const answer = await connection.request('sync', { since: sequencer.lastSeq, limit: SYNC_PAGE_LIMIT })
        const page = fromAnswer(answer, decodeSyncPage)
        if (page.code !== 0 || page.data === undefined) return
        const before = sequencer.lastSeq
        const first = page.data.events[0]
        if (first && first.seq > before + 1) {
          // Events older than the service keeps were pruned: what they changed comes back
          // with a fresh conversation list.
          sequencer.restart(first.seq - 1)
          this.events.emit('reset', undefined)
        }
        for (const event of page.data.events) sequencer.offer(event)
        if (page.data.more) continue
        // Pushes that came in during the sync may still leave a gap; go on while it shrinks.
        if (!sequencer.hasGap || sequencer.lastSeq === before) return
      }
    } finally {
      this.isSyncing = false
    }
  }

  private async transmit(pending: PendingSend): Promise<void> {
    if (pending.isInFlight || this.connection === null || this.currentStatus !== 'connected') return
    pending.isInFlight = true
    const { message } = pending
    const answer = await this.connection.request('sendMessage', {
      conversationType: message.conversationType,
      targetId: message.targetId,
      messageType: message.messageType,
      content: message.content,
      clientId: pending.clientId,
      isPersisted: message.isPersisted ?? true,
      isCounted: message.isCounted ?? true,
    })
    pending.isInFlight = false
    if (!answer.ok && (answer.code === ErrorCode.NETWORK_UNAVAILABLE || answer.code === ErrorCode.TIMEOUT)) {
      // The service may have stored it; the same clientId makes the retry safe.
      if (answer.code === ErrorCode.TIMEOUT) void this.transmit(pending)
      return
    }
    this.settleSend(pending.clientId, fromAnswer(answer, decodeMessageAnswer))
  }

  private settleSend(clientId: string, result: ImResult<Message>): void {
    const pending = this.pendingSends.get(clientId)
    if (!pending) return
    clearTimeout(pending.giveUp)
    this.pendingSends.delete(clientId)
    pending.resolve(result)
  }

  private failPendingSends(code: number, msg: string): void {
    for (const clientId of [...this.pendingSends.keys()]) this.settleSend(clientId, failure(code, msg))
  }

  private handleDrop(connection: Connection | null, code: number): void {
    if (connection !== this.connection) return
    this.connection = null
    if (AUTH_FAILURES.has(code)) {
      this.setStatus('rejected')
      this.failPendingSends(ErrorCode.NOT_CONNECTED, 'sign-in refused')
      return
    }
    this.scheduleReconnect()
  }

  private dropAndRetry(connection: Connection): void {
    connection.close()
    if (this.connection === connection) this.connection = null
    this.scheduleReconnect()
  }

  private reject(connection: Connection): void {
    connection.close()
    if (this.connection === connection) this.connection = null
    this.setStatus('rejected')
    this.failPendingSends(ErrorCode.NOT_CONNECTED, 'sign-in refused')
  }

  private scheduleReconnect(): void {
    if (this.token === null || this.reconnectTimer !== null) return
    this.setStatus('reconnecting')
    const delay = this.reconnectDelay(this.reconnectAttempt)
    this.reconnectAttempt += 1
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null
      void this.attempt()
    }, delay)
  }

  private retryNow(): void {
    if (this.reconnectTimer === null) return
    clearTimeout(this.reconnectTimer)
    this.reconnectTimer = null
    void this.attempt()
  }

  private setStatus(status: ConnectionStatus): void {
    if (status === this.currentStatus) return
    this.currentStatus = status
    this.events.emit('status', status)
  }
}
