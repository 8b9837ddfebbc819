import { describe, expect, it, vi } from 'vitest'
import { ImClient } from '../client'
import type { ImEvent } from '../records'
import type { SeqStore } from '../seq_store'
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

function setup(initialSeq?: number, reconnectDelay = 5) {
  const service = new FakeService()
  const seqStore = memorySeqStore(initialSeq === undefined ? {} : { u1: initialSeq })
  const client = new ImClient({
    url: 'ws://im.test',
    appKey: 'velmoradev001',
    seqStore,
    makeSocket: service.makeSocket,
    reconnectDelayMs: () => reconnectDelay,
  })
  const applied: ImEvent[] = []
  client.events.on('event', (event) => applied.push(event))
  return { service, seqStore, client, applied, seqs: () => applied.map((e) => e.seq) }
}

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
    const sending = client.send({ conversationType: 1, targetId: 'u2', messageType: 'RC:TxtMsg', content: { content: 'later' } })
    await new Promise((r) => setTimeout(r, 20))
    expect(service.stored.size).toBe(0)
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
    const { service, client } = setup()
    service.token = 'other'
    const result = await client.connect('good')
    expect(result.code).toBe(4002)
    expect(client.status).toBe('rejected')
    const send = await client.send({ conversationType: 1, targetId: 'u2', messageType: 'RC:TxtMsg', content: {} })
    expect(send.code).not.toBe(0)
    await new Promise((r) => setTimeout(r, 20))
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
