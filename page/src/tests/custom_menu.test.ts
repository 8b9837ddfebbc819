import { afterEach, describe, expect, it, vi } from 'vitest'
import type { Conversation, Message } from '@/im/lib'
import {
  conversationCustomMenu,
  forwardList,
  messaggeCustomMenu,
  parseForwardTarget,
  setReferenceMessageCallback,
} from '../custom_menu'

afterEach(() => {
  vi.restoreAllMocks()
})

describe('parseForwardTarget', () => {
  it.each([
    [null, null],
    ['', null],
    ['1&11', { conversationType: 1, targetId: '11' }],
    ['3&g1&extra', { conversationType: 3, targetId: 'g1' }],
    ['3', { conversationType: 3, targetId: undefined }],
    ['x&11', { conversationType: Number.NaN, targetId: '11' }],
  ])('%j → %j', (answer, target) => {
    expect(parseForwardTarget(answer)).toEqual(target)
  })

  it('asks with the preset answer and forwards to nothing when cancelled', () => {
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue(null)
    expect(forwardList.callback({} as Message)).toBeUndefined()
    expect(prompt).toHaveBeenCalledWith('请输入：会话类型 & targetid', '1&11')
    prompt.mockReturnValue('3&g9')
    expect(forwardList.callback({} as Message)).toEqual([{ conversationType: 3, targetId: 'g9' }])
  })
})

describe('custom menu items', () => {
  it('hands a quoted message to the handler registered last, and does nothing without one', () => {
    const message = { messageUId: 'm1' } as Message
    expect(() => messaggeCustomMenu[0].callback(message)).not.toThrow()
    const first = vi.fn()
    const second = vi.fn()
    setReferenceMessageCallback(first)
    setReferenceMessageCallback(second)
    expect(messaggeCustomMenu[0].name(message)).toBe('引用')
    messaggeCustomMenu[0].callback(message)
    expect(first).not.toHaveBeenCalled()
    expect(second).toHaveBeenCalledWith(message)
  })

  it('shows the whole conversation record in an alert', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {})
    const conversation = { conversationType: 1, targetId: 'u2', latestMessage: { content: { content: 'hi' } } } as unknown as Conversation
    expect(conversationCustomMenu[0].name(conversation)).toBe('自定义按钮')
    conversationCustomMenu[0].callback(conversation)
    expect(alert).toHaveBeenCalledWith(`点击自定义按钮拿到会话：${JSON.stringify(conversation)}`)
  })
})
