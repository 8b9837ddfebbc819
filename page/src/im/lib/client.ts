// The IM client: one signed-in session that stays connected. It reconnects with backoff,
// catches up on missed events by seq after every (re)connect, and keeps sends alive
// across a drop (`Outbox`). The session's life is the state machine of session_machine.ts;
// every asynchronous step checks that its session is still the current one before it
// moves the machine, so a late answer of an old socket changes nothing.
import { ErrorCode } from './constants'
import { Connection, browserSocket, type Answer, type SocketFactory } from './connection'
import { decode } from '../../platform/decode'
import { EventSequencer } from './event_sequencer'
import { Listeners } from './listeners'
import { Outbox, type OutgoingMessage } from './outbox'
import { decodeConnectAnswer, decodeEvent, decodeSyncPage, type ImEvent, type Message } from './records'
import { failure, fromAnswer, success, type ImResult } from './result'
import type { SeqStore } from './seq_store'
import { SessionMachine, isSignedIn, type SessionState } from './session_machine'

export type ConnectionStatus = 'idle' | 'connecting' | 'connected' | 'reconnecting' | 'rejected'

export interface ClientEvents extends Record<string, unknown> {
  /** An event new to this client, in seq order (live pushes and synced ones alike). */
  event: ImEvent
  status: ConnectionStatus
  /** The client has no event history to sync from: whoever shows conversations reloads them. */
  reset: undefined
  /** Each move of the session machine (for logs and tests). */
  state: SessionState
}

export interface ClientOptions {
  url: string
  appKey: string
  seqStore: SeqStore
  makeSocket?: SocketFactory
  /** Backoff before reconnect attempt n (0-based); jitter is added by the default. */
  reconnectDelayMs?: (attempt: number) => number
}

export type { OutgoingMessage } from './outbox'

const SYNC_PAGE_LIMIT = 200
const AUTH_FAILURES = new Set<number>([ErrorCode.APP_KEY_REFUSED, ErrorCode.TOKEN_REFUSED])

export function defaultReconnectDelay(attempt: number): number {
  const base = Math.min(30_000, 1000 * 2 ** attempt)
  return base * (0.8 + Math.random() * 0.4)
}

let clientIdCounter = 0
/** An id for one send, unique for this sender: the service sends a repeated one only once. */
export function newClientId(): string {
  clientIdCounter += 1
  const random = globalThis.crypto?.randomUUID?.() ?? `${Date.now()}-${Math.random().toString(36).slice(2)}`
  return `${random}-${clientIdCounter}`
}

const notConnected: Answer = { ok: false, code: ErrorCode.NOT_CONNECTED, message: 'not connected' }

export class ImClient {
  readonly events = new Listeners<ClientEvents>()
  private readonly session = new SessionMachine((from, to) => this.entered(from, to))
  private readonly outbox = new Outbox((op, args) => this.liveRequest(op, args))
  /** Set from `connect` until `disconnect`; null exactly in the state idle. */
  private token: string | null = null
  private currentUserId: string | null = null
  private currentStatus: ConnectionStatus = 'idle'
  /** The socket of the current attempt, from `opened` until the attempt ends. */
  private connection: Connection | null = null
  /** Counts attempts, so that the steps of an abandoned one know they are stale. */
  private attemptNumber = 0
  private reconnectAttempt = 0
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null
  private sequencer: EventSequencer | null = null
  private sequencerUserId: string | null = null
  private readonly makeSocket: SocketFactory
  private readonly reconnectDelay: (attempt: number) => number

  constructor(private readonly options: ClientOptions) {
    this.makeSocket = options.makeSocket ?? browserSocket
    this.reconnectDelay = options.reconnectDelayMs ?? defaultReconnectDelay
  }

  get status(): ConnectionStatus {
    return this.currentStatus
  }

  get state(): SessionState {
    return this.session.state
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
    this.session.move('connect')
    this.token = token
    return this.attempt()
  }

  /** Ends the session; pending sends fail. */
  disconnect(): void {
    if (this.session.state !== 'idle') this.session.move('disconnect')
  }

  /** Sends one request on the signed-in session; NOT_CONNECTED when there is none. Never rejects. */
  request(op: string, args: Record<string, unknown>): Promise<Answer> {
    return this.liveRequest(op, args) ?? Promise.resolve(notConnected)
  }

  /**
   * Sends a message. While offline it waits and goes out after the reconnect; see `Outbox`
   * for what happens to it after. Never rejects.
   */
  send(message: OutgoingMessage, clientId = newClientId()): Promise<ImResult<Message>> {
    const { state } = this.session
    if (state === 'idle' || state === 'rejected') return Promise.resolve(failure(ErrorCode.NOT_CONNECTED, 'not connected'))
    return this.outbox.add(message, clientId)
  }

  private liveRequest(op: string, args: Record<string, unknown>): Promise<Answer> | null {
    const { connection } = this
    return connection !== null && isSignedIn(this.session.state) ? connection.request(op, args) : null
  }

  /** What each state means for the timer, the socket, the sends and the status. */
  private entered(from: SessionState, to: SessionState): void {
    if (from === 'waiting' && this.reconnectTimer !== null) {
      clearTimeout(this.reconnectTimer)
      this.reconnectTimer = null
    }
    switch (to) {
      case 'idle':
        this.token = null
        this.currentUserId = null
        this.closeConnection()
        this.outbox.failAll(ErrorCode.NOT_CONNECTED, 'disconnected')
        break
      case 'waiting':
        this.closeConnection()
        this.scheduleRetry()
        break
      case 'rejected':
        this.closeConnection()
        this.outbox.failAll(ErrorCode.NOT_CONNECTED, 'sign-in refused')
        break
      case 'connected':
        this.reconnectAttempt = 0
        this.outbox.flush()
        break
      default:
        break
    }
    this.events.emit('state', to)
    this.setStatus(this.statusOf(to))
  }

  private statusOf(state: SessionState): ConnectionStatus {
    switch (state) {
      case 'idle':
      case 'rejected':
        return state
      case 'opening':
      case 'signingIn':
        return this.reconnectAttempt === 0 ? 'connecting' : 'reconnecting'
      case 'syncing':
      case 'connected':
        return 'connected'
      case 'waiting':
        return 'reconnecting'
    }
  }

  /** One attempt, from opening the socket to the end of the first sync. */
  private async attempt(): Promise<ImResult<{ userId: string }>> {
    const token = this.token
    const attempt = ++this.attemptNumber
    const isCurrent = (state: SessionState) => attempt === this.attemptNumber && this.session.state === state
    if (token === null) return failure(ErrorCode.NOT_CONNECTED, 'disconnected')
    const connection: Connection | null = await Connection.open(this.options.url, this.makeSocket, {
      onPush: (raw) => this.receivePush(connection, raw),
      onDrop: (code) => this.handleDrop(connection, code),
    })
    if (!isCurrent('opening')) {
      connection?.close()
      return failure(ErrorCode.NOT_CONNECTED, 'disconnected')
    }
    if (connection === null) {
      this.session.move('unreachable')
      return failure(ErrorCode.NETWORK_UNAVAILABLE, 'cannot reach the IM service')
    }
    this.connection = connection
    this.session.move('opened')
    const answer = await connection.request('connect', { appKey: this.options.appKey, token, clientInfo: 'velmora' })
    const result = fromAnswer(answer, decodeConnectAnswer)
    if (result.code !== 0 || result.data === undefined) {
      if (isCurrent('signingIn')) this.session.move(AUTH_FAILURES.has(result.code) ? 'refused' : 'signInFailed')
      return failure(result.code, result.msg)
    }
    if (!isCurrent('signingIn')) return failure(ErrorCode.NETWORK_UNAVAILABLE, 'connection lost')
    const { userId, seq } = result.data
    this.currentUserId = userId
    this.session.move('signedIn')
    this.startSequence(userId, seq)
    await this.catchUp(connection)
    return success({ userId })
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

  private receivePush(connection: Connection | null, raw: unknown): void {
    const decoded = decode(raw, decodeEvent)
    if (connection === null || connection !== this.connection || !decoded.ok || this.sequencer === null) return
    // While syncing, the sync fills any gap the push leaves.
    if (this.sequencer.offer(decoded.value) === 'held' && this.session.state === 'connected') {
      this.session.move('gap')
      void this.catchUp(connection)
    }
  }

  /**
   * In the state syncing: fetches events after the last applied seq until the service has
   * no more and no gap is left, then moves to connected. A failed page ends the sync; the
   * next gap starts another.
   */
  private async catchUp(connection: Connection): Promise<void> {
    const sequencer = this.sequencer
    const isCurrent = () => connection === this.connection && this.session.state === 'syncing'
    if (sequencer === null) return
    for (;;) {
      const answer = await connection.request('sync', { since: sequencer.lastSeq, limit: SYNC_PAGE_LIMIT })
      if (!isCurrent()) return
      const page = fromAnswer(answer, decodeSyncPage)
      if (page.code !== 0 || page.data === undefined) break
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
      if (!sequencer.hasGap || sequencer.lastSeq === before) break
    }
    this.session.move('synced')
  }

  private handleDrop(connection: Connection | null, code: number): void {
    if (connection === null || connection !== this.connection) return
    this.connection = null
    this.session.move(AUTH_FAILURES.has(code) ? 'refused' : 'dropped')
  }

  private closeConnection(): void {
    this.connection?.close()
    this.connection = null
  }

  private scheduleRetry(): void {
    const delay = this.reconnectDelay(this.reconnectAttempt)
    this.reconnectAttempt += 1
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null
      if (this.session.move('retry')) void this.attempt()
    }, delay)
  }

  private retryNow(): void {
    if (this.session.state !== 'waiting') return
    if (this.session.move('retry')) void this.attempt()
  }

  private setStatus(status: ConnectionStatus): void {
    if (status === this.currentStatus) return
    this.currentStatus = status
    this.events.emit('status', status)
  }
}
