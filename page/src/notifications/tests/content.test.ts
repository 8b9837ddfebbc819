import { describe, expect, it } from 'vitest'
import { message } from '@/im/lib/tests/fake_service'
import { decodeNotificationSettings } from '../settings'
import { notificationFor, notificationTag, targetOfTag } from '../content'

const texts = { hiddenPreview: '发来一条新消息', mentioned: '[有人@我]' }

describe('notification content', () => {
  it.each([
    ['a private message', { conversationType: 1, targetId: 'u2' }, 'hi', false, { tag: '1:u2', title: 'Ann', body: 'hi' }],
    ['a group message names the group', { conversationType: 3, targetId: 'g1' }, 'hi', false, { tag: '3:g1', title: 'Ann (Team)', body: 'hi' }],
    ['a mention says so first', { conversationType: 3, targetId: 'g1' }, '@Bo hi', true, { tag: '3:g1', title: 'Ann (Team)', body: '[有人@我] @Bo hi' }],
    ['previews off show only that something came', { conversationType: 1, targetId: 'u2' }, null, false, { tag: '1:u2', title: 'Ann', body: '发来一条新消息' }],
  ])('%s', (_case, target, preview, mentionsUser, expected) => {
    const arrived = { message: message(target), senderName: 'Ann', conversationName: 'Team', preview, mentionsUser }
    expect(notificationFor(arrived, texts)).toEqual(expected)
  })

  it.each([
    ['3:g:1', { conversationType: 3, targetId: 'g:1' }],
    ['1:', null],
    [':u2', null],
    ['x:u2', null],
    ['u2', null],
  ])('reads the tag %j back as %j', (tag, target) => {
    expect(targetOfTag(tag)).toEqual(target)
    if (target) expect(notificationTag(target)).toBe(tag)
  })

  it.each([
    [null, { isEnabled: true, showPreview: true }],
    [{ isEnabled: false }, { isEnabled: false, showPreview: true }],
    [{ isEnabled: 'no', showPreview: 0 }, { isEnabled: true, showPreview: true }],
    [[false], { isEnabled: true, showPreview: true }],
  ])('stored settings %j read as %j', (stored, settings) => {
    expect(decodeNotificationSettings(stored)).toEqual(settings)
  })
})
