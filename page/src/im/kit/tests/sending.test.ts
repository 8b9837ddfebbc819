import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import * as RongIMLib from '../../lib'
import { KitCore } from '../core'
import { SendErrorCode, type PrepareMessage } from '../sending'
import { startKit } from './kit_fixture'

const u2 = { conversationType: 1, targetId: 'u2' }
const placeholder = () => new RongIMLib.ImageMessage({ content: 'QUJD', imageUri: '' })
const prepared = (uri: string) => new RongIMLib.ImageMessage({ content: 'QUJD', imageUri: uri })

async function setup() {
  const kit = await startKit(new KitCore())
  await kit.core.selectConversation(u2)
  const items = () => kit.core.history(u2)!.items()
  return { ...kit, items }
}

/** A preparation the test finishes by hand, with the signal it was given. */
function manualPreparation() {
  const runs: { report: (f: number) => void; signal: AbortSignal; finish: (uri: string | null) => void }[] = []
  const prepare: PrepareMessage = (report, signal) =>
    new Promise((resolve) => runs.push({ report, signal, finish: (uri) => resolve(uri === null ? null : prepared(uri)) }))
  return { runs, prepare }
}

beforeEach(() => {
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
})

afterEach(() => {
  RongIMLib.resetForTests()
})

describe('sends with a preparation (uploads)', () => {
  it('shows the placeholder with its progress, then sends the prepared content once', async () => {
    const { core, service, items } = await setup()
    const { runs, prepare } = manualPreparation()
    const sending = core.sendPreparedMessage(u2, placeholder(), prepare)
    expect(items().map((i) => [i.state, i.progress])).toEqual([['preparing', 0]])
    runs[0].report(0.5)
    expect(items()[0].progress).toBe(0.5)
    runs[0].finish('http://f/1.png')
    const result = await sending
    expect(result.code).toBe(0)
    expect(items().map((i) => [i.state, i.message.content.imageUri])).toEqual([['sent', 'http://f/1.png']])
    expect(service.stored.size).toBe(1)
  })

  it('marks a failed preparation, and a resend prepares again and sends exactly once', async () => {
    const { core, service, items } = await setup()
    const { runs, prepare } = manualPreparation()
    const first = core.sendPreparedMessage(u2, placeholder(), prepare)
    runs[0].finish(null)
    expect((await first).code).toBe(SendErrorCode.NOT_PREPARED)
    expect(items().map((i) => i.state)).toEqual(['failed'])
    const resend = core.resendMessage(items()[0])
    // A second click while the resend runs does nothing.
    expect(core.resendMessage(items()[0])).toBeNull()
    expect(items().map((i) => i.state)).toEqual(['preparing'])
    runs[1].finish('http://f/2.png')
    expect((await resend)?.code).toBe(0)
    expect(items().map((i) => i.state)).toEqual(['sent'])
    expect(core.resendMessage(items()[0])).toBeNull()
    expect(service.stored.size).toBe(1)
  })

  it('drops a cancelled upload: the signal aborts, nothing is sent', async () => {
    const { core, service, items } = await setup()
    const { runs, prepare } = manualPreparation()
    const sending = core.sendPreparedMessage(u2, placeholder(), prepare)
    core.cancelSend(items()[0])
    expect(runs[0].signal.aborted).toBe(true)
    runs[0].finish(null)
    expect((await sending).code).toBe(SendErrorCode.CANCELLED)
    expect(items()).toEqual([])
    expect(service.stored.size).toBe(0)
  })

  it('resends a text whose delivery failed with the same client id', async () => {
    const { core, service, items } = await setup()
    // The service refuses the first delivery.
    const handle = service.handle.bind(service)
    let isRefusing = true
    service.handle = (socket, frame) => {
      if (frame.op === 'sendMessage' && isRefusing) socket.deliver({ id: frame.id, ok: false, error: { code: 500, message: 'busy' } })
      else handle(socket, frame)
    }
    const failed = await core.sendMessage(u2, new RongIMLib.TextMessage({ content: 'again' }))
    expect(failed.code).not.toBe(0)
    expect(items().map((i) => i.state)).toEqual(['failed'])
    const clientId = items()[0].message.clientId
    isRefusing = false
    expect((await core.resendMessage(items()[0]))?.code).toBe(0)
    expect([...service.stored.keys()]).toEqual([clientId])
    expect(items().map((i) => [i.state, i.message.content.content])).toEqual([['sent', 'again']])
  })
})
