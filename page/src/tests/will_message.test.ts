import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ElMessage } from 'element-plus'
import { CoreEvent, kitCore } from '@/im/kit'
import { GROUP_NOTICE_EVENT, willDisplayConversationMessage, willDisplayMessages, willSendMessage } from '../will_message'

vi.mock('element-plus', () => ({ ElMessage: { warning: vi.fn() } }))

const kick = (targetUserIds: unknown, operatorNickname = 'Ann') => ({
  operation: 'Kicked',
  data: { operatorNickname, targetUserIds, targetUserDisplayNames: ['Carl'] },
})

beforeEach(() => {
  vi.useFakeTimers()
  vi.clearAllMocks()
  window.curUser = 'u3'
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(kitCore, 'removeConversation').mockResolvedValue({ code: 0, msg: '', data: null })
  vi.spyOn(kitCore, 'emit').mockImplementation(() => {})
})

afterEach(() => {
  vi.useRealTimers()
  window.curUser = undefined
})

describe('willDisplayMessages', () => {
  it('removes the group, reloads the list, closes it and tells the user one second after a live kick naming the user', () => {
    willDisplayMessages(kick(['u3']), 3, 'g1', 'ST:GrpNtf', 'live', true)
    vi.advanceTimersByTime(999)
    expect(kitCore.removeConversation).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(kitCore.removeConversation).toHaveBeenCalledWith({ conversationType: 3, targetId: 'g1' })
    expect(vi.mocked(kitCore.emit).mock.calls).toEqual([
      [GROUP_NOTICE_EVENT, { conversationType: 3, targetId: 'g1', operation: 'Kicked', targetUserIds: ['u3'] }],
      [CoreEvent.CONVERSATION, true],
      ['group_change'],
    ])
    expect(ElMessage.warning).toHaveBeenCalledWith('您已被 Ann 踢出群聊')
  })

  it("announces the service's live group notices only, for an open panel to follow", () => {
    willDisplayMessages({ operation: 'Add', data: { targetUserIds: ['u4'] } }, 3, 'g1', 'ST:GrpNtf', 'history', true)
    willDisplayMessages({ operation: 'Add', data: { targetUserIds: ['u4'] } }, 3, 'g1', 'ST:GrpNtf', 'live', false)
    willDisplayMessages({ operation: 'Add' }, 3, 'g1', 'ST:GrpNtf', 'live', true)
    expect(vi.mocked(kitCore.emit).mock.calls).toEqual([
      [GROUP_NOTICE_EVENT, { conversationType: 3, targetId: 'g1', operation: 'Add', targetUserIds: [] }],
    ])
  })

  it.each([
    ['drawn again from the history', kick(['u3']), 'history', true],
    ['sent by a member, not the service', kick(['u3']), 'live', false],
    ['naming other users only', kick(['u4']), 'live', true],
    ['of another operation', { operation: 'Add', data: { targetUserIds: ['u3'] } }, 'live', true],
    ['without a data record', { operation: 'Kicked' }, 'live', true],
    ['with a malformed id list', kick('u3'), 'live', true],
  ] as const)('ignores a kick notice %s', (_case, content, origin, isSystemMessage) => {
    expect(willDisplayMessages({ ...content }, 3, 'g1', 'ST:GrpNtf', origin, isSystemMessage)).toEqual(content)
    vi.advanceTimersByTime(2000)
    expect(kitCore.removeConversation).not.toHaveBeenCalled()
    expect(ElMessage.warning).not.toHaveBeenCalled()
  })

  it('names the administrator when the notice has no operator', () => {
    willDisplayMessages(kick(['u3'], ''), 3, 'g1', 'ST:GrpNtf', 'live', true)
    vi.advanceTimersByTime(1000)
    expect(ElMessage.warning).toHaveBeenCalledWith('您已被 管理员 踢出群聊')
  })
})

describe('the "加密发送" removal', () => {
  it.each([
    [willDisplayMessages, 'RC:TxtMsg', '加密发送a加密发送', 'a加密发送'],
    [willDisplayConversationMessage, 'RC:TxtMsg', '加密发送a加密发送', 'a加密发送'],
    [willDisplayMessages, 'kit:person', '加密发送', '加密发送'],
    [willSendMessage, 'RC:TxtMsg', '加密发送', '加密发送'],
  ])('%o on %s turns %s into %s', (hook, type, text, shown) => {
    expect(hook({ content: text }, 1, 'u2', type)).toEqual({ content: shown })
  })
})
