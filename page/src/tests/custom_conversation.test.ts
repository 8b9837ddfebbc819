import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { Conversation, Message } from '@/im/lib'
import { interceptConversation, interceptMessage } from '../custom_conversation'

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

const conversation = (conversationType: number, targetId: unknown) => ({ conversationType, targetId }) as unknown as Conversation

describe('interceptConversation', () => {
  it.each([
    ['no conversation', null, true, null],
    ['an empty target id', conversation(1, ''), true, '过滤掉空targetId的会话:'],
    ['a missing target id', conversation(1, undefined), true, '过滤掉空targetId的会话:'],
    ['the groupappley marker', conversation(3, 'a__groupappley__b'), true, '过滤掉__groupappley__类型的会话:'],
    ['a target id of two underscores', conversation(1, '__'), true, '过滤掉特殊标识符会话:'],
    ['a target id wrapped in underscores', conversation(1, '__x__'), true, '过滤掉特殊标识符会话:'],
    ['a target id that only begins with underscores', conversation(1, '__x'), false, null],
    ['a system conversation', conversation(6, 'sys'), true, null],
    ['an ordinary group', conversation(3, 'g1'), false, null],
  ])('%s', (_case, input, hidden, warning) => {
    expect(interceptConversation(input)).toBe(hidden)
    if (warning === null) expect(console.warn).not.toHaveBeenCalled()
    else expect(vi.mocked(console.warn).mock.calls[0][0]).toBe(warning)
  })
})

describe('interceptMessage', () => {
  it.each([
    [null, true],
    [{ conversationType: 6, messageType: 'RC:TxtMsg' }, true],
    [{ conversationType: 1, messageType: 'anything' }, false],
    [{ conversationType: 3, messageType: 'ST:GrpNtf' }, false],
  ])('%j → %s', (message, hidden) => {
    expect(interceptMessage(message as Message | null)).toBe(hidden)
  })
})
