import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import * as RongIMLib from '../../lib'
import type { Message } from '../../lib'
import { message, type FakeService } from '../../lib/tests/fake_service'
import { KitCore } from '../core'
import { startKit } from './kit_fixture'

const setup = (history: Message[] = []) => startKit(new KitCore(), history)

const uids = (core: KitCore, targetId: string) =>
  core.history({ conversationType: 1, targetId })?.items().map((i) => [i.message.messageUId, i.state])

beforeEach(() => {
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  RongIMLib.resetForTests()
})

describe('KitCore', () => {
  it('opens a conversation with its history and shows a message seen again (push and page) once', async () => {
    const older = message({ messageUId: 'h1', messageId: 1 })
    const { service, core, willDisplayMessages } = await setup([older])
    const switches = vi.fn()
    core.on('switch_conversation', switches)
    await core.selectConversation({ conversationType: 1, targetId: 'u2' })
    await vi.waitFor(() => expect(uids(core, 'u2')).toEqual([['h1', 'sent']]))
    expect(switches).toHaveBeenCalledOnce()
    expect(switches).toHaveBeenCalledWith(expect.objectContaining({ targetId: 'u2' }))
    const live = service.addMessage({ targetId: 'u2' })
    const liveMessage = (live as { message: Message }).message
    service.live?.deliver({ push: 'event', event: live })
    expect(uids(core, 'u2')).toEqual([['h1', 'sent'], [liveMessage.messageUId, 'sent']])
    expect(willDisplayMessages.mock.calls.map((c) => c[4])).toEqual(['history', 'live'])
  })

  it('tells the display hook which messages the service sent itself', async () => {
    const { service, willDisplayMessages } = await setup()
    const notice = { messageType: 'ST:GrpNtf', conversationType: 3, targetId: 'g1', content: { operation: 'Kicked' } }
    service.addMessage({ ...notice, isSystemMessage: true })
    service.addMessage(notice)
    expect(willDisplayMessages.mock.calls.map((c) => c[5])).toEqual([true, false])
  })

  it('announces each message from someone else once, and neither own messages nor one seen again', async () => {
    const { service, core } = await setup()
    const received = vi.fn<(message: Message) => void>()
    core.changes.on('received', received)
    const first = service.addMessage({ targetId: 'u3' })
    service.live?.deliver({ push: 'event', event: first })
    service.addMessage({ targetId: 'u3', messageDirection: 1, senderUserId: 'me' })
    expect(received.mock.calls.map(([m]) => m.messageUId)).toEqual([(first as { message: Message }).message.messageUId])
  })

  it('opens at a found message by paging back to it; a message no longer in the history is not found', async () => {
    const history = Array.from({ length: 400 }, (_, i) => message({ messageUId: `h${i + 1}`, messageId: i + 1 }))
    const { service, core } = await setup(history)
    const focus = vi.fn()
    core.changes.on('focus', focus)
    expect(await core.openAtMessage(history[29])).toBe(true)
    const pages = service.live?.frames.filter((f) => f.op === 'getHistory').map((f) => f.args.count)
    // The 50 newest, then pages of 100 back to the one holding h30 (with 29 before it, no more needed).
    expect(pages).toEqual([50, 100, 100, 100, 100])
    expect(focus).toHaveBeenCalledExactlyOnceWith({ key: '1:u2', messageUId: 'h30' })

    expect(await core.openAtMessage(message({ messageUId: 'gone', messageId: 999_999 }))).toBe(false)
    expect(focus).toHaveBeenCalledOnce()
  })

  it('counts unread messages of other conversations and clears them on opening', async () => {
    const { service, core } = await setup()
    service.addMessage({ targetId: 'u3' })
    service.addMessage({ targetId: 'u3' })
    expect(core.conversations.get({ conversationType: 1, targetId: 'u3' })?.unreadMessageCount).toBe(2)
    expect(core.conversations.list()[0].targetId).toBe('u3')
    await core.selectConversation({ conversationType: 1, targetId: 'u3' })
    expect(core.conversations.get({ conversationType: 1, targetId: 'u3' })?.unreadMessageCount).toBe(0)
    await vi.waitFor(() => expect(service.live?.frames.some((f) => f.op === 'clearUnread')).toBe(true))
  })

  it('opens a listed conversation without the service, and asks again for a history whose load failed', async () => {
    const older = message({ messageUId: 'h1', messageId: 1 })
    const { service, core } = await setup([older])
    const serveHistory = service.extraOps.getHistory
    delete service.extraOps.getHistory
    const target = { conversationType: 1, targetId: 'u2' }
    service.live?.frames.splice(0)
    expect((await core.selectConversation(target)).code).toBe(0)
    expect(service.live?.frames.map((f) => f.op)).not.toContain('getConversation')
    await vi.waitFor(() => expect(core.history(target)?.isLoading).toBe(false))
    expect(uids(core, 'u2')).toEqual([])
    service.extraOps.getHistory = serveHistory
    core.closeConversation()
    await core.selectConversation(target)
    await vi.waitFor(() => expect(uids(core, 'u2')).toEqual([['h1', 'sent']]))
  })

  it('opens a bare target announced by the page as a whole record that sorts in the list', async () => {
    const { core } = await setup()
    core.emit('switch_conversation', { conversationType: 1, targetId: 'u9' })
    expect(core.currentConversation).toMatchObject({ targetId: 'u9', unreadMessageCount: 0, operationTime: 0, latestMessage: null })
    expect(core.conversations.list().map((c) => c.targetId)).toEqual(['u2', 'u3', 'u9'])
  })

  it('counts messages as unread again once the open conversation is closed', async () => {
    const { service, core } = await setup()
    const target = { conversationType: 1, targetId: 'u2' }
    const switches = vi.fn()
    core.on('switch_conversation', switches)
    await core.selectConversation(target)
    service.addMessage({ targetId: 'u2' })
    expect(core.conversations.get(target)?.unreadMessageCount).toBe(0)
    core.closeConversation()
    expect(switches).toHaveBeenLastCalledWith(null)
    service.addMessage({ targetId: 'u2' })
    expect(core.conversations.get(target)?.unreadMessageCount).toBe(1)
  })

  describe('read marks', () => {
    const target = { conversationType: 1, targetId: 'u2' }
    const marks = (service: FakeService) =>
      service.sockets.flatMap((s) => s.frames).filter((f) => f.op === 'clearUnread').map((f) => f.args)

    async function openWithBurst() {
      const { service, core } = await setup()
      await core.selectConversation(target)
      vi.useFakeTimers()
      for (const sentTime of [1001, 1002, 1003]) service.addMessage({ targetId: 'u2', sentTime })
      return { service, core }
    }

    it('are sent once a burst in the open conversation is over, up to the newest message shown', async () => {
      const { service } = await openWithBurst()
      await vi.advanceTimersByTimeAsync(299)
      expect(marks(service)).toEqual([])
      await vi.advanceTimersByTimeAsync(1)
      expect(marks(service)).toEqual([{ ...target, upTo: 1003 }])
    })

    // The window loses the focus or is hidden; `look` brings the user back.
    function lookAway(how: 'blur' | 'hide') {
      const hasFocus = vi.spyOn(document, 'hasFocus').mockReturnValue(how !== 'blur')
      const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(how === 'hide' ? 'hidden' : 'visible')
      window.dispatchEvent(new Event(how === 'blur' ? 'blur' : 'focus'))
      return () => {
        hasFocus.mockReturnValue(true)
        visibility.mockReturnValue('visible')
        window.dispatchEvent(new Event('focus'))
      }
    }

    it.each([
      ['focused, open', true, true, 0, 1],
      ['focused, another open', true, false, 2, 0],
      ['unfocused, open', false, true, 2, 0],
      ['unfocused, another open', false, false, 2, 0],
    ])('%s: arrivals count as unread %#', async (_, isFocused, isOpen, unread, markCount) => {
      const { service, core } = await setup()
      await core.selectConversation(isOpen ? target : { conversationType: 1, targetId: 'u3' })
      if (!isFocused) lookAway('blur')
      vi.useFakeTimers()
      for (const sentTime of [1001, 1002]) service.addMessage({ targetId: 'u2', sentTime })
      await vi.advanceTimersByTimeAsync(1000)
      expect(core.conversations.get(target)?.unreadMessageCount).toBe(unread)
      expect(marks(service)).toHaveLength(markCount)
    })

    it.each(['blur', 'hide'] as const)('wait while the window is away (%s) and go out when the user looks again', async (how) => {
      const { service, core } = await setup()
      await core.selectConversation(target)
      const look = lookAway(how)
      vi.useFakeTimers()
      service.addMessage({ targetId: 'u2', sentTime: 1001 })
      await vi.advanceTimersByTimeAsync(1000)
      expect(core.unreadTotal()).toBe(1)
      expect(marks(service)).toEqual([])
      look()
      expect(core.unreadTotal()).toBe(0)
      await vi.advanceTimersByTimeAsync(300)
      expect(marks(service)).toEqual([{ ...target, upTo: 1001 }])
    })

    it('are not made by opening a conversation while the window is away, only once the user looks', async () => {
      const { service, core } = await setup()
      service.addMessage({ targetId: 'u3', sentTime: 1001 })
      const look = lookAway('blur')
      await core.selectConversation({ conversationType: 1, targetId: 'u3' })
      expect(core.unreadTotal()).toBe(1)
      look()
      expect(core.unreadTotal()).toBe(0)
      await vi.waitFor(() => expect(marks(service)).toEqual([{ conversationType: 1, targetId: 'u3', upTo: 1001 }]))
    })

    it('go out at once when the conversation closes, so that later messages stay unread', async () => {
      const { service, core } = await openWithBurst()
      await vi.advanceTimersByTimeAsync(100)
      core.closeConversation()
      expect(marks(service)).toEqual([{ ...target, upTo: 1003 }])
      for (const sentTime of [1004, 1005]) service.addMessage({ targetId: 'u2', sentTime })
      await vi.advanceTimersByTimeAsync(1000)
      expect(marks(service)).toHaveLength(1)
      expect(core.conversations.get(target)?.unreadMessageCount).toBe(2)
    })
  })

  it('shows an own message at once as sending, then once as sent', async () => {
    const { core } = await setup()
    await core.selectConversation({ conversationType: 1, targetId: 'u2' })
    const sending = core.sendMessage({ conversationType: 1, targetId: 'u2' }, new RongIMLib.TextMessage({ content: 'yo' }))
    expect(uids(core, 'u2')).toEqual([['', 'sending']])
    const result = await sending
    expect(result.code).toBe(0)
    expect(uids(core, 'u2')).toEqual([[result.data?.messageUId, 'sent']])
    expect(core.previewOf(core.conversations.get({ conversationType: 1, targetId: 'u2' })!)).toBe('yo')
  })

  it('shows a send the service refuses as failed, and sends it no more after a reconnect', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { core, service } = await setup()
    const target = { conversationType: 1, targetId: 'u2' }
    await core.selectConversation(target)
    service.refusedOps.set('sendMessage', 4130)
    expect((await core.sendMessage(target, new RongIMLib.TextMessage({ content: 'big' }))).code).toBe(4130)
    expect(uids(core, 'u2')).toEqual([['', 'failed']])
    service.live?.drop()
    await vi.waitFor(() => expect(core.connectionStatus).toBe('connected'))
    expect(service.sockets.flatMap((s) => s.frames).filter((f) => f.op === 'sendMessage')).toHaveLength(1)
    expect(uids(core, 'u2')).toEqual([['', 'failed']])
  })

  it('forwards to at most six valid targets', async () => {
    const { core, service } = await setup()
    await core.selectConversation({ conversationType: 1, targetId: 'u2' })
    const sent = await core.sendMessage({ conversationType: 1, targetId: 'u2' }, new RongIMLib.TextMessage({ content: 'fw' }))
    const item = core.history({ conversationType: 1, targetId: 'u2' })!.items()[0]
    const targets = [
      { conversationType: Number.NaN, targetId: 'x' },
      { conversationType: 1 },
      ...Array.from({ length: 8 }, (_, i) => ({ conversationType: 1, targetId: `t${i}` })),
    ]
    expect(sent.code).toBe(0)
    expect(await core.forwardMessage(item, targets)).toBe(6)
    expect(service.stored.size).toBe(7)
  })

  it('pages older history in, in order, until there is no more', async () => {
    const history = Array.from({ length: 120 }, (_, i) => message({ messageUId: `h${i + 1}`, messageId: i + 1 }))
    const { core } = await setup(history)
    const target = { conversationType: 1, targetId: 'u2' }
    await core.selectConversation(target)
    await vi.waitFor(() => expect(core.history(target)?.items()).toHaveLength(50))
    await core.loadOlder(target)
    await core.loadOlder(target)
    const items = core.history(target)!.items()
    expect(items.map((i) => i.message.messageId)).toEqual(history.map((m) => m.messageId))
    expect(core.history(target)?.hasMore).toBe(false)
  })
})
