// The life of the client's session as a state machine: every state, every event and every
// allowed move are in the table below. A move the table does not allow is refused and
// logged; it means two asynchronous steps crossed, and the state stays as it was.
import { log } from './logger'

export type SessionState =
  /** No session: never connected, or ended on purpose. */
  | 'idle'
  /** The WebSocket is being opened. */
  | 'opening'
  /** The socket is open; the `connect` request (the sign-in) is on its way. */
  | 'signingIn'
  /** Signed in; catching up on missed events by seq. Requests and sends may go out. */
  | 'syncing'
  /** Signed in and up to date. */
  | 'connected'
  /** Lost or unreachable: the next attempt waits for its backoff timer. */
  | 'waiting'
  /** The service refused the token or the app key: no more attempts. */
  | 'rejected'

export type SessionEvent =
  | 'connect'
  | 'opened'
  | 'unreachable'
  | 'signedIn'
  /** The sign-in failed for a reason other than the token (an error or no answer). */
  | 'signInFailed'
  /** The service refused the token or the app key (answer or close code). */
  | 'refused'
  /** A live push left a gap in the seq order. */
  | 'gap'
  | 'synced'
  | 'dropped'
  | 'retry'
  | 'disconnect'

export const SESSION_MOVES: Readonly<Record<SessionState, Readonly<Partial<Record<SessionEvent, SessionState>>>>> = {
  idle: { connect: 'opening' },
  opening: { opened: 'signingIn', unreachable: 'waiting', disconnect: 'idle' },
  signingIn: { signedIn: 'syncing', signInFailed: 'waiting', refused: 'rejected', dropped: 'waiting', disconnect: 'idle' },
  syncing: { synced: 'connected', refused: 'rejected', dropped: 'waiting', disconnect: 'idle' },
  connected: { gap: 'syncing', refused: 'rejected', dropped: 'waiting', disconnect: 'idle' },
  waiting: { retry: 'opening', disconnect: 'idle' },
  rejected: { disconnect: 'idle' },
}

/** Signed in on a live socket: requests and sends may go out. */
export function isSignedIn(state: SessionState): boolean {
  return state === 'syncing' || state === 'connected'
}

export class SessionMachine {
  private current: SessionState = 'idle'

  /** `onMove` runs after each allowed move, with the state already changed. */
  constructor(private readonly onMove: (from: SessionState, to: SessionState) => void) {}

  get state(): SessionState {
    return this.current
  }

  /** Makes the move the table allows for `event`; false (and a log line) when there is none. */
  move(event: SessionEvent): boolean {
    const from = this.current
    const to = SESSION_MOVES[from][event]
    if (to === undefined) {
      log(2, `session: ${event} refused in state ${from}`)
      return false
    }
    this.current = to
    log(4, `session: ${from} -(${event})-> ${to}`)
    this.onMove(from, to)
    return true
  }
}
