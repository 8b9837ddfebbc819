import { afterEach, describe, expect, it, vi } from 'vitest'
import { Connection, PING_INTERVAL_MS, PING_TIMEOUT_MS } from '../connection'
import { FakeService } from './fake_service'

afterEach(() => {
  vi.useRealTimers()
})

async function open(service: FakeService) {
  const onDrop = vi.fn()
  const onPush = vi.fn()
  const connection = await Connection.open('ws://im.test', service.makeSocket, { onDrop, onPush })
  return { connection: connection as Connection, onDrop, onPush }
}

describe('Connection', () => {
  it('matches answers to requests by id, whatever their order, and hands pushes on', async () => {
    const service = new FakeService()
    const { connection, onPush } = await open(service)
    const socket = service.live!
    const first = connection.request('a')
    const second = connection.request('b')
    const [a, b] = socket.frames.map((f) => f.id)
    socket.deliver({ id: b, ok: true, result: 'B' })
    socket.deliver({ push: 'event', event: { seq: 1 } })
    socket.deliver({ id: a, ok: false, error: { code: 4030, message: 'no' } })
    socket.deliver('not json at all')
    expect(await first).toEqual({ ok: false, code: 4030, message: 'no' })
    expect(await second).toEqual({ ok: true, result: 'B' })
    expect(onPush).toHaveBeenCalledWith({ seq: 1 })
  })

  it('treats a connection whose ping goes unanswered as dropped, and fails what is in flight', async () => {
    vi.useFakeTimers()
    const service = new FakeService()
    const { connection, onDrop } = await open(service)
    service.silentOps.add('ping')
    service.silentOps.add('slow')
    const inFlight = connection.request('slow', {}, 60_000)
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS + PING_TIMEOUT_MS - 1)
    expect(onDrop).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(onDrop).toHaveBeenCalledOnce()
    expect(await inFlight).toMatchObject({ ok: false, code: 30001 })
    expect(service.sockets[0].isClosed).toBe(true)
  })

  it('resolves null when the socket cannot be opened', async () => {
    const service = new FakeService()
    service.isUp = false
    expect(await Connection.open('ws://im.test', service.makeSocket, { onDrop: vi.fn(), onPush: vi.fn() })).toBeNull()
  })
})
