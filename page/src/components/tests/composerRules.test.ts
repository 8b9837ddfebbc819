import { describe, expect, it } from 'vitest'
import { isMutedIn, lockText, placeholderText, sendTooltip } from '../composer/composerRules'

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

// Until its record arrives a group may be muted for this user: the input stays closed.
describe('the lock', () => {
  it.each([
    ['a group without its record yet', group, {}, null, '正在加载群信息，请稍候...'],
    ['a group whose record is no record', group, null, 'u1', '正在加载群信息，请稍候...'],
    ['a loaded group where the user is muted', group, { id: 'g1', isMute: 1, creatorId: 'u9' }, 'u1', '您已被禁言，无法发送消息'],
    ['a loaded group where nobody is muted', group, { id: 'g1', isMute: 0 }, 'u1', null],
    ['a one-to-one conversation, no group record', privateChat, {}, 'u1', null],
    ['no conversation', null, {}, 'u1', null],
  ])('%s', (_, conversation, groupInfo, userId, text) => {
    expect(lockText(conversation, groupInfo, userId)).toBe(text)
  })
})

describe('texts that follow the state', () => {
  it.each([
    ['您已被禁言，无法发送消息', true, '您已被禁言，无法发送消息'],
    [null, true, '输入消息...'],
    [null, false, '请先选择会话'],
  ])('placeholder locked=%s conversation=%s', (locked, hasConversation, text) => {
    expect(placeholderText(locked, hasConversation)).toBe(text)
  })

  it.each([
    [{ locked: '您已被禁言，无法发送消息', imageCount: 2, hasText: true }, '您已被禁言，无法发送消息'],
    [{ locked: '正在加载群信息，请稍候...', imageCount: 0, hasText: true }, '正在加载群信息，请稍候...'],
    [{ locked: null, imageCount: 0, hasText: false }, '请输入内容'],
    [{ locked: null, imageCount: 0, hasText: true }, '发送文字消息'],
    [{ locked: null, imageCount: 1, hasText: false }, '发送1张图片'],
    [{ locked: null, imageCount: 2, hasText: true }, '发送2张图片 + 文字消息'],
  ])('tooltip for %j', (state, text) => {
    expect(sendTooltip(state)).toBe(text)
  })
})
