import { describe, expect, it } from 'vitest'
import { isMutedIn, placeholderText, sendTooltip } from '../composer/composerRules'

const group = { conversationType: 3, targetId: 'g1' }
const privateChat = { conversationType: 1, targetId: 'u2' }

describe('the mute rule', () => {
  it.each([
    ['a muted group, a plain member', group, { isMute: 1, creatorId: 'u9' }, 'u1', true],
    ['a muted group, its owner', group, { isMute: 1, creatorId: 'u1' }, 'u1', false],
    ['isMute true', group, { isMute: true, creatorId: 'u9' }, 'u1', true],
    ['isMute 0', group, { isMute: 0, creatorId: 'u9' }, 'u1', false],
    ['isMute null', group, { isMute: null, creatorId: 'u9' }, 'u1', false],
    ['isMute absent', group, { creatorId: 'u9' }, 'u1', false],
    ['no owner recorded', group, { isMute: 1 }, 'u1', true],
    ['an empty owner and no user', group, { isMute: 1, creatorId: '' }, '', true],
    ['no user id', group, { isMute: 1, creatorId: 'u1' }, null, true],
    ['the group record not loaded yet', group, {}, 'u1', false],
    ['a group record that is no record', group, 'x', 'u1', false],
    ['a one-to-one conversation', privateChat, { isMute: 1, creatorId: 'u9' }, 'u1', false],
    ['no conversation', null, { isMute: 1, creatorId: 'u9' }, 'u1', false],
  ])('%s', (_, conversation, groupInfo, userId, muted) => {
    expect(isMutedIn(conversation, groupInfo, userId)).toBe(muted)
  })
})

describe('texts that follow the state', () => {
  it.each([
    [true, true, '您已被禁言，无法发送消息'],
    [false, true, '输入消息...'],
    [false, false, '请先选择会话'],
  ])('placeholder muted=%s conversation=%s', (muted, hasConversation, text) => {
    expect(placeholderText(muted, hasConversation)).toBe(text)
  })

  it.each([
    [{ isMuted: true, imageCount: 2, hasText: true }, '您已被禁言，无法发送消息'],
    [{ isMuted: false, imageCount: 0, hasText: false }, '请输入内容'],
    [{ isMuted: false, imageCount: 0, hasText: true }, '发送文字消息'],
    [{ isMuted: false, imageCount: 1, hasText: false }, '发送1张图片'],
    [{ isMuted: false, imageCount: 2, hasText: true }, '发送2张图片 + 文字消息'],
  ])('tooltip for %j', (state, text) => {
    expect(sendTooltip(state)).toBe(text)
  })
})
