import { describe, expect, it, vi } from 'vitest'
import { ImClient } from '../client'
import { MAX_FRAME_BYTES } from '../connection'
import { ErrorCode } from '../constants'
import { MAX_DROPS_IN_FLIGHT } from '../outbox'
import type { ImEvent } from '../records'
import type { SeqStore } from '../seq_store'
import type { SessionState } from '../session_machine'
import { FakeService } from './fake_service'

function memorySeqStore(initial: Record<string, number> = {}): SeqStore & { values: Record<string, number> } {
  const values = { ...initial }
  return {
    values,
    load: (userId) => values[userId] ?? null,
    save: (userId, seq) => {
      values[userId] = seq
    },
  }
}

function setup(initialSeq?: number, delay = 5) {
  const service = new FakeService()
  const seqStore = memorySeqStore(initialSeq === undefined ? {} : { u1: initialSeq })
  const reconnectDelay = vi.fn(() => delay)
  const client = new ImClient({
    url: 'ws://im.test',
    appKey: 'velmoradev001',
    seqStore,
    makeSocket: service.makeSocket,
    reconnectDelayMs: reconnectDelay,
  })
  const applied: ImEvent[] = []
  const states: SessionState[] = []
  client.events.on('event', (event) => applied.push(event))
  client.events.on('state', (state) => states.push(state))
  return { service, seqStore, client, applied, states, reconnectDelay, seqs: () => applied.map((e) => e.seq) }
}

const text = (content: string) => ({ conversationType: 1, targetId: 'u2', messageType: 'RC:TxtMsg', content: { content } })
const sentFrames = (service: FakeService) => service.sockets.flatMap((s) => s.frames.filter((f) => f.op === 'sendMessage'))

describe('ImClient', () => {
  it('connects, syncs what was missed since the stored seq, then applies live pushes in order', async () => {
    const { service, client, seqs, seqStore } = setup(1)
    service.addMessage({}, false)
    service.addMessage({}, false)
    service.addMessage({}, false)
    const result = await client.connect('good')
    expect(result).toMatchObject({ code: 0, data: { userId: 'u1' } })
    expect(seqs()).toEqual([2, 3])
    service.addMessage()
    expect(seqs()).toEqual([2, 3, 4])
    expect(seqStore.values.u1).toBe(4)
  })

  it('drops a duplicate push and holds back a push after a gap until a sync fills it', async () => {
    const { service, client, seqs } = setup()
    await client.connect('good')
    const syncs = () => service.live?.frames.filter((f) => f.op === 'sync').length
    const syncsAfterConnect = syncs()
    service.addMessage()
    const event = service.log[0]
    service.live?.deliver({ push: 'event', event })
    expect(seqs()).toEqual([1])
    // Event 2 is lost on the way; event 3 arrives and must wait for it.
    service.addMessage({}, false)
    service.addMessage()
    await vi.waitFor(() => expect(seqs()).toEqual([1, 2, 3]))
    expect(syncs()).toBe(Number(syncsAfterConnect) + 1)
  })

  it('reconnects after a drop and catches up on what happened meanwhile', async () => {
    const { service, client, seqs } = setup()
    const statuses: string[] = []
    client.events.on('status', (s) => statuses.push(s))
    await client.connect('good')
    service.live?.drop()
    service.isUp = false
    service.addMessage({}, false)
    await vi.waitFor(() => expect(statuses).toContain('reconnecting'))
    service.isUp = true
    await vi.waitFor(() => expect(seqs()).toEqual([1]))
    expect(client.status).toBe('connected')
    expect(statuses.at(-1)).toBe('connected')
  })

  it('resends a send whose answer was lost with the same clientId, and the service keeps one copy', async () => {
    const { service, client } = setup()
    await client.connect('good')
    service.silentOps.add('sendMessage')
    const sending = client.send({ conversationType: 1, targetId: 'u2', messageType: 'RC:TxtMsg', content: { content: 'x' } })
    await vi.waitFor(() => expect(service.stored.size).toBe(1))
    service.silentOps.delete('sendMessage')
    service.live?.drop()
    const result = await sending
    expect(result.code).toBe(0)
    expect(service.stored.size).toBe(1)
    const clientIds = service.sockets.flatMap((s) => s.frames.filter((f) => f.op === 'sendMessage').map((f) => f.args.clientId))
    expect(clientIds).toHaveLength(2)
    expect(new Set(clientIds).size).toBe(1)
  })

  it('sends made while offline go out after the reconnect', async () => {
    const { service, client } = setup()
    await client.connect('good')
    service.isUp = false
    service.live?.drop()
    const sending = client.send(text('later'))
    // A reconnect attempt failed while the send waited, and it did not go out.
    await vi.waitFor(() => expect(service.sockets.length).toBeGreaterThan(2))
    expect(sentFrames(service)).toEqual([])
    service.isUp = true
    expect((await sending).data?.content).toEqual({ content: 'later' })
  })

  it('keeps a waiting send when the same token connects again while reconnecting, and tries at once', async () => {
    const { service, client } = setup(undefined, 60_000)
    await client.connect('good')
    service.isUp = false
    service.live?.drop()
    const sending = client.send({ conversationType: 1, targetId: 'u2', messageType: 'RC:TxtMsg', content: { content: 'kept' } })
    expect(client.status).toBe('reconnecting')
    service.isUp = true
    expect(await client.connect('good')).toMatchObject({ code: 0, data: { userId: 'u1' } })
    expect((await sending).code).toBe(0)
    expect(client.status).toBe('connected')
  })

  it('stops for good on a refused token and fails sends at once', async () => {
    const { service, client, reconnectDelay } = setup()
    service.token = 'other'
    const result = await client.connect('good')
    expect(result.code).toBe(4002)
    expect(client.status).toBe('rejected')
    const send = await client.send(text('x'))
    expect(send.code).not.toBe(0)
    // No retry was ever timed, so no second socket can come.
    expect(reconnectDelay).not.toHaveBeenCalled()
    expect(service.sockets).toHaveLength(1)
  })

  it.each<[string, (service: FakeService, client: ImClient) => Promise<unknown>, SessionState[]]>([
    ['a first connect', async (_s, client) => client.connect('good'), ['opening', 'signingIn', 'syncing', 'connected']],
    [
      'a service that is down at first',
      async (service, client) => {
        service.isUp = false
        await client.connect('good')
        service.isUp = true
        await vi.waitFor(() => expect(client.status).toBe('connected'))
      },
      ['opening', 'waiting', 'opening', 'signingIn', 'syncing', 'connected'],
    ],
    [
      'a refused token',
      async (service, client) => {
        service.token = 'other'
        await client.connect('good')
      },
      ['opening', 'signingIn', 'rejected'],
    ],
    [
      'a drop, a gap and a disconnect',
      async (service, client) => {
        await client.connect('good')
        service.live?.drop()
        await vi.waitFor(() => expect(client.status).toBe('connected'))
        service.addMessage({}, false)
        service.addMessage()
        await vi.waitFor(() => expect(client.state).toBe('connected'))
        client.disconnect()
      },
      ['opening', 'signingIn', 'syncing', 'connected', 'waiting', 'opening', 'signingIn', 'syncing', 'connected', 'syncing', 'connected', 'idle'],
    ],
    [
      'a disconnect while the socket opens',
      async (_s, client) => {
        const connecting = client.connect('good')
        client.disconnect()
        expect((await connecting).code).not.toBe(0)
      },
      ['opening', 'idle'],
    ],
  ])('goes through its session states on %s', async (_case, run, expected) => {
    const { service, client, states } = setup()
    await run(service, client)
    expect(states).toEqual(expected)
  })

  it('fails a send the service refuses at once, logs why, and never sends it again', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { service, client } = setup()
    await client.connect('good')
    service.refusedOps.set('sendMessage', 4030)
    const refused = await client.send(text('not a member'))
    expect(refused.code).toBe(4030)
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^\[im\] send .+ failed for good: 4030 no$/))
    service.refusedOps.delete('sendMessage')
    service.live?.drop()
    await vi.waitFor(() => expect(client.state).toBe('connected'))
    expect((await client.send(text('next'))).code).toBe(0)
    expect(sentFrames(service).map((f) => (f.args.content as { content: string }).content)).toEqual(['not a member', 'next'])
  })

  it('fails a send the service closes the session on, once it was on its way at three drops', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { service, client } = setup()
    await client.connect('good')
    service.droppingOps.add('sendMessage')
    const result = await client.send(text('poison'))
    expect(result.code).toBe(ErrorCode.NETWORK_UNAVAILABLE)
    expect(sentFrames(service)).toHaveLength(MAX_DROPS_IN_FLIGHT)
    expect(console.warn).toHaveBeenCalledWith(expect.stringMatching(/failed for good: the connection dropped/))
    service.droppingOps.delete('sendMessage')
    await vi.waitFor(() => expect(client.state).toBe('connected'))
    expect((await client.send(text('next'))).code).toBe(0)
    expect(sentFrames(service)).toHaveLength(MAX_DROPS_IN_FLIGHT + 1)
  })

  it('fails a send too large for one frame without sending it, so the connection stays up', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { service, client } = setup()
    await client.connect('good')
    const result = await client.send(text('x'.repeat(MAX_FRAME_BYTES)))
    expect(result.code).toBe(ErrorCode.TOO_LARGE)
    expect(sentFrames(service)).toEqual([])
    expect(client.state).toBe('connected')
    expect(service.sockets).toHaveLength(1)
  })

  it.each([
    ['no stored seq', undefined],
    ['a stored seq ahead of the service (its data was reset)', 9],
  ])('with %s it starts from the service seq and asks for a reload', async (_case, stored) => {
    const { service, client, seqs, seqStore } = setup(stored)
    service.addMessage({}, false)
    const resets = vi.fn()
    client.events.on('reset', resets)
    await client.connect('good')
    expect(resets).toHaveBeenCalledOnce()
    expect(seqs()).toEqual([])
    expect(seqStore.values.u1).toBe(1)
  })

  it('reloads instead of waiting forever when the events after the stored seq were pruned', async () => {
    const { service, client, seqs } = setup(1)
    for (let i = 0; i < 5; i += 1) service.addMessage({}, false)
    service.prunedThrough = 3
    const resets = vi.fn()
    client.events.on('reset', resets)
    await client.connect('good')
    expect(resets).toHaveBeenCalledOnce()
    expect(seqs()).toEqual([4, 5])
  })
})
