// One WebSocket session with the IM service: requests matched to their answers by id,
// pushes handed on, and a ping that notices a dead connection (a browser cannot see
// WebSocket ping frames). Knows nothing about users, seq or reconnecting.
import { ErrorCode } from './constants'
import { isRecord } from '../../platform/decode'

/** The part of the browser's WebSocket this module uses; tests hand in a fake. */
export interface SocketLike {
  send(data: string): void
  close(code?: number, reason?: string): void
  onopen: ((event: unknown) => void) | null
  onmessage: ((event: { data: unknown }) => void) | null
  onclose: ((event: { code: number }) => void) | null
  onerror: ((event: unknown) => void) | null
}

export type SocketFactory = (url: string) => SocketLike

export const browserSocket: SocketFactory = (url) => {
  const webSocket = new WebSocket(url)
  const socket: SocketLike = {
    send: (data) => webSocket.send(data),
    close: (code, reason) => webSocket.close(code, reason),
    onopen: null,
    onmessage: null,
    onclose: null,
    onerror: null,
  }
  webSocket.onopen = (event) => socket.onopen?.(event)
  webSocket.onmessage = (event) => socket.onmessage?.({ data: event.data })
  webSocket.onclose = (event) => socket.onclose?.({ code: event.code })
  webSocket.onerror = (event) => socket.onerror?.(event)
  return socket
}

export type Answer = { ok: true; result: unknown } | { ok: false; code: number; message: string }

export interface ConnectionHandlers {
  onPush(event: unknown): void
  /** Called once when the session ends for any reason other than `close()`; `code` is the close code. */
  onDrop(code: number): void
}

export const PING_INTERVAL_MS = 20_000
export const PING_TIMEOUT_MS = 10_000
export const REQUEST_TIMEOUT_MS = 15_000
/** The service closes the connection on a larger frame; such a request would drop it after every reconnect. */
export const MAX_FRAME_BYTES = 256 * 1024

interface PendingRequest {
  resolve(answer: Answer): void
  timer: ReturnType<typeof setTimeout>
}

const networkFailure: Answer = { ok: false, code: ErrorCode.NETWORK_UNAVAILABLE, message: 'connection lost' }

export class Connection {
  private nextId = 1
  private readonly pending = new Map<number, PendingRequest>()
  private pingTimer: ReturnType<typeof setInterval> | null = null
  private isEnded = false

  private constructor(
    private readonly socket: SocketLike,
    private readonly handlers: ConnectionHandlers,
  ) {}

  /** Opens a session; resolves null when the socket cannot be opened. Never rejects. */
  static open(url: string, makeSocket: SocketFactory, handlers: ConnectionHandlers): Promise<Connection | null> {
    return new Promise((resolve) => {
      let socket: SocketLike
      try {
        socket = makeSocket(url)
      } catch {
        resolve(null)
        return
      }
      const connection = new Connection(socket, handlers)
      let isOpen = false
      socket.onopen = () => {
        isOpen = true
        connection.startPing()
        resolve(connection)
      }
      socket.onmessage = (event) => connection.receive(event.data)
      socket.onerror = () => {
        if (!isOpen) resolve(null)
      }
      socket.onclose = (event) => {
        if (!isOpen) resolve(null)
        else connection.end(event.code)
      }
    })
  }

  /** Sends one request; resolves its answer, or a failure on timeout or drop. Never rejects. */
  request(op: string, args: Record<string, unknown> = {}, timeoutMs = REQUEST_TIMEOUT_MS): Promise<Answer> {
    if (this.isEnded) return Promise.resolve(networkFailure)
    const id = this.nextId++
    const frame = JSON.stringify({ id, op, args })
    if (new TextEncoder().encode(frame).length > MAX_FRAME_BYTES) {
      return Promise.resolve({ ok: false, code: ErrorCode.TOO_LARGE, message: `${op}: request too large` })
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.pending.delete(id)
        resolve({ ok: false, code: ErrorCode.TIMEOUT, message: `${op}: no answer` })
      }, timeoutMs)
      this.pending.set(id, { resolve, timer })
      try {
        this.socket.send(frame)
      } catch {
        this.end(1006)
      }
    })
  }

  /** Ends the session on purpose; `onDrop` is not called. */
  close(): void {
    if (this.isEnded) return
    this.isEnded = true
    this.stop()
    this.socket.close(1000)
  }

  private startPing(): void {
    this.pingTimer = setInterval(async () => {
      const answer = await this.request('ping', {}, PING_TIMEOUT_MS)
      if (!answer.ok && answer.code === ErrorCode.TIMEOUT) {
        this.socket.close(4000, 'ping timeout')
        this.end(1006)
      }
    }, PING_INTERVAL_MS)
  }

  private receive(data: unknown): void {
    if (typeof data !== 'string') return
    let frame: unknown
    try {
      frame = JSON.parse(data)
    } catch {
      return
    }
    if (!isRecord(frame)) return
    if (typeof frame.id === 'number') this.answer(frame.id, frame)
    else if (frame.push === 'event') this.handlers.onPush(frame.event)
  }

  private answer(id: number, frame: Record<string, unknown>): void {
    const request = this.pending.get(id)
    if (!request) return
    this.pending.delete(id)
    clearTimeout(request.timer)
    if (frame.ok === true) {
      request.resolve({ ok: true, result: frame.result })
      return
    }
    const error = isRecord(frame.error) ? frame.error : {}
    request.resolve({
      ok: false,
      code: typeof error.code === 'number' ? error.code : ErrorCode.BAD_ANSWER,
      message: typeof error.message === 'string' ? error.message : 'error',
    })
  }

  private end(code: number): void {
    if (this.isEnded) return
    this.isEnded = true
    this.stop()
    this.handlers.onDrop(code)
  }

  private stop(): void {
    if (this.pingTimer !== null) clearInterval(this.pingTimer)
    this.pingTimer = null
    for (const request of this.pending.values()) {
      clearTimeout(request.timer)
      request.resolve(networkFailure)
    }
    this.pending.clear()
  }
}
