// A kit core connected to a fake IM service that lists the conversations u2 and u3 and
// serves `history` as the history of each.
import { vi } from 'vitest'
import * as RongIMLib from '../../lib'
import type { Conversation, Message } from '../../lib'
import { FakeService, conversation } from '../../lib/tests/fake_service'
import type { KitCore } from '../core'
import type { DisplayHook } from '../options'

export async function startKit(core: KitCore, history: Message[] = []) {
  const page = (args: Record<string, unknown>) => {
    const before = typeof args.before === 'number' ? args.before : Number.POSITIVE_INFINITY
    const older = history.filter((m) => m.messageId < before)
    const count = Number(args.count ?? 20)
    return { messages: older.slice(-count), hasMore: older.length > count }
  }
  const service = new FakeService()
  const conversations = new Map<string, Conversation>([
    ['u2', conversation('u2')],
    ['u3', conversation('u3')],
  ])
  service.extraOps.getConversationList = () => ({ conversations: [...conversations.values()], hasMore: false })
  service.extraOps.getConversation = (args) => ({ conversation: conversations.get(String(args.targetId)) })
  service.extraOps.getHistory = page
  service.extraOps.clearUnread = (args) => ({ conversation: { ...conversations.get(String(args.targetId)), unreadMessageCount: 0 } })
  const willDisplayMessages = vi.fn<DisplayHook>((content) => content)
  core.init({
    appkey: 'velmoradev001',
    service: {
      getUserProfile: async (id) => ({ id, name: id, portraitUri: '' }),
      getConversationProfile: async (list) => list.map((c) => ({ ...c, name: c.targetId, portraitUri: '', memberCount: 0 })),
      getGroupMembers: async () => [],
    },
    libOption: {
      appkey: 'velmoradev001',
      serviceUrl: 'ws://im.test',
      makeSocket: service.makeSocket,
      seqStore: { load: () => null, save: () => {} },
      reconnectDelayMs: () => 5,
    },
    customDisplayMessage: { willDisplayMessages },
  })
  await RongIMLib.connect('good')
  await core.reloadConversations()
  return { service, core, willDisplayMessages }
}
