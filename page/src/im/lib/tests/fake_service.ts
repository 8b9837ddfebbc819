// A scripted IM service behind fake sockets, speaking the wire protocol closely enough to
// test the client: connect, ping, sync, sendMessage with clientId dedup, pushes, drops.
import type { SocketLike } from '../connection'
import { newConversation, type Conversation, type ImEvent, type Message } from '../records'

type Frame = { id: number; op: string; args: Record<string, unknown> }

export class FakeSocket implements SocketLike {
  onopen: ((event: unknown) => void) | null = null
  onmessage: ((event: { data: unknown }) => void) | null = null
  onclose: ((event: { code: number }) => void) | null = null
  onerror: ((event: unknown) => void) | null = null
  isClosed = false
  readonly frames: Frame[] = []

  constructor(private readonly service: FakeService) {}

  send(data: string): void {
    const frame = JSON.parse(data) as Frame
    this.frames.push(frame)
    // Answers come later, as over a real network.
    queueMicrotask(() => this.service.handle(this, frame))
  }

  close(): void {
    this.isClosed = true
  }

  deliver(frame: unknown): void {
    if (!this.isClosed) this.onmessage?.({ data: JSON.stringify(frame) })
  }

  /** The network drops: the client sees the socket close. */
  drop(code = 1006): void {
    if (this.isClosed) return
    this.isClosed = true
    this.onclose?.({ code })
  }
}

/** A private conversation record with `targetId`, changed by `overrides`. */
export function conversation(targetId: string, overrides: Partial<Conversation> = {}): Conversation {
  return { ...newConversation({ conversationType: 1, targetId }), ...overrides }
}

export function message(overrides: Partial<Message> = {}): Message {
  return {
    messageUId: 'm1',
    messageId: 1,
    clientId: null,
    conversationType: 1,
    targetId: 'u2',
    senderUserId: 'u2',
    messageType: 'RC:TxtMsg',
    content: { content: 'hi' },
    sentTime: 1000,
    messageDirection: 2,
    isPersisted: true,
    isCounted: true,
    isRecalled: false,
    isSystemMessage: false,
    ...overrides,
  }
}

export class FakeService {
  readonly sockets: FakeSocket[] = []
  readonly log: ImEvent[] = []
  readonly stored = new Map<string, Message>()
  isUp = true
  /** Events at or below this seq were pruned and are no longer synced. */
  prunedThrough = 0
  token = 'good'
  /** Ops whose answers are swallowed (the answer is lost on the way). */
  readonly silentOps = new Set<string>()
  /** Ops the service closes the session on (close code 1007), as on a frame it cannot read. */
  readonly droppingOps = new Set<string>()
  /** Ops the service refuses, with the error code it answers. */
  readonly refusedOps = new Map<string, number>()
  /** Answers for further operations, by op name. */
  readonly extraOps: Record<string, (args: Record<string, unknown>) => unknown> = {}
  private nextMessageId = 100

  readonly makeSocket = (): SocketLike => {
    const socket = new FakeSocket(this)
    this.sockets.push(socket)
    queueMicrotask(() => (this.isUp ? socket.onopen?.({}) : socket.drop()))
    return socket
  }

  get live(): FakeSocket | undefined {
    return this.sockets.filter((s) => !s.isClosed).at(-1)
  }

  /** Appends an event to the user's log; pushes it to live sockets unless told not to. */
  addEvent(make: (seq: number) => ImEvent, push = true): ImEvent {
    const event = make(this.log.length + 1)
    this.log.push(event)
    if (push) for (const socket of this.sockets) socket.deliver({ push: 'event', event })
    return event
  }

  addMessage(overrides: Partial<Message> = {}, push = true): ImEvent {
    this.nextMessageId += 1
    const id = this.nextMessageId
    return this.addEvent((seq) => ({ seq, type: 'message', message: message({ messageUId: `m${id}`, messageId: id, ...overrides }) }), push)
  }

  handle(socket: FakeSocket, frame: Frame): void {
    const answer = (result: unknown) => {
      if (!this.silentOps.has(frame.op)) socket.deliver({ id: frame.id, ok: true, result })
    }
    const fail = (code: number) => socket.deliver({ id: frame.id, ok: false, error: { code, message: 'no' } })
    if (this.droppingOps.has(frame.op)) {
      socket.drop(1007)
      return
    }
    const refusal = this.refusedOps.get(frame.op)
    if (refusal !== undefined) {
      fail(refusal)
      return
    }
    switch (frame.op) {
      case 'connect':
        if (frame.args.token !== this.token) {
          fail(4002)
          socket.drop(4002)
          return
        }
        answer({ userId: 'u1', seq: this.log.length })
        return
      case 'ping':
        answer({ time: Date.now() })
        return
      case 'sync': {
        const since = Number(frame.args.since)
        const limit = Number(frame.args.limit ?? 200)
        const events = this.log.filter((e) => e.seq > Math.max(since, this.prunedThrough)).slice(0, limit)
        const lastSent = events.at(-1)?.seq ?? since
        answer({ events, more: this.log.length > lastSent, seq: this.log.length })
        return
      }
      case 'sendMessage': {
        const clientId = String(frame.args.clientId)
        let stored = this.stored.get(clientId)
        if (!stored) {
          this.nextMessageId += 1
          stored = message({
            messageUId: `m${this.nextMessageId}`,
            messageId: this.nextMessageId,
            clientId,
            targetId: String(frame.args.targetId),
            senderUserId: 'u1',
            messageDirection: 1,
            content: frame.args.content as Record<string, unknown>,
          })
          this.stored.set(clientId, stored)
          const sent = stored
          this.addEvent((seq) => ({ seq, type: 'message', message: sent }))
        }
        answer({ message: stored })
        return
      }
      default: {
        const extra = this.extraOps[frame.op]
        if (extra) answer(extra(frame.args))
        else if (!this.silentOps.has(frame.op)) fail(404)
      }
    }
  }
}
