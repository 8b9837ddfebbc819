import { describe, expect, it, vi } from 'vitest'
import { SESSION_MOVES, SessionMachine, type SessionEvent, type SessionState } from '../session_machine'

const states = Object.keys(SESSION_MOVES) as SessionState[]
const events: SessionEvent[] = [
  'connect',
  'opened',
  'unreachable',
  'signedIn',
  'signInFailed',
  'refused',
  'gap',
  'synced',
  'dropped',
  'retry',
  'disconnect',
]

/** Walks a fresh machine into `state` along allowed moves. */
function machineIn(state: SessionState): { machine: SessionMachine; moves: Array<[SessionState, SessionState]> } {
  const path: Record<SessionState, SessionEvent[]> = {
    idle: [],
    opening: ['connect'],
    signingIn: ['connect', 'opened'],
    syncing: ['connect', 'opened', 'signedIn'],
    connected: ['connect', 'opened', 'signedIn', 'synced'],
    waiting: ['connect', 'unreachable'],
    rejected: ['connect', 'opened', 'refused'],
  }
  const moves: Array<[SessionState, SessionState]> = []
  const machine = new SessionMachine((from, to) => moves.push([from, to]))
  for (const event of path[state]) expect(machine.move(event)).toBe(true)
  moves.splice(0)
  return { machine, moves }
}

const every = states.flatMap((state) => events.map((event) => [state, event, SESSION_MOVES[state][event] ?? null] as const))

describe('SessionMachine', () => {
  it.each(every.filter(([, , to]) => to !== null))('%s on %s moves to %s', (state, event, to) => {
    const { machine, moves } = machineIn(state)
    expect(machine.move(event)).toBe(true)
    expect(machine.state).toBe(to)
    expect(moves).toEqual([[state, to]])
  })

  it.each(every.filter(([, , to]) => to === null))('%s refuses %s, logs it and stays', (state, event) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { machine, moves } = machineIn(state)
    expect(machine.move(event)).toBe(false)
    expect(machine.state).toBe(state)
    expect(moves).toEqual([])
    expect(warn).toHaveBeenCalledWith(`[im] session: ${event} refused in state ${state}`)
  })
})
