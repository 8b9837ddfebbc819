import { ElMessage } from 'element-plus'
import { describe, expect, it, vi } from 'vitest'
import { MessageHandler } from './messageHandler'

vi.mock('element-plus', () => ({ ElMessage: { warning: vi.fn() } }))

const fifty = 'x'.repeat(50)

describe('MessageHandler.getMessagePreview', () => {
  it.each([
    ['no message', null, '[未知消息]'],
    ['a text record', { messageType: 'RC:TxtMsg', content: { content: 'hi' } }, 'hi'],
    ['a bare text', { messageType: 'RC:TxtMsg', content: 'hi' }, 'hi'],
    ['50 characters', { messageType: 'RC:TxtMsg', content: { content: fifty } }, fifty],
    ['51 characters', { messageType: 'RC:TxtMsg', content: { content: `${fifty}y` } }, `${fifty}...`],
    ['a text without content', { messageType: 'RC:TxtMsg', content: {} }, ''],
    ['an image', { messageType: 'RC:ImgMsg', content: {} }, '[图片]'],
    ['a file', { messageType: 'RC:FileMsg', content: { name: 'a.pdf' } }, '[文件: a.pdf]'],
    ['a file without a name', { messageType: 'RC:FileMsg', content: {} }, '[文件: 未知]'],
    ['a voice', { messageType: 'RC:VoiceMsg' }, '[语音]'],
    ['a video', { messageType: 'RC:VideoMsg' }, '[视频]'],
    ['another type', { messageType: 'RC:LBSMsg' }, '[RC:LBSMsg]'],
  ])('%s', (_, message, preview) => {
    expect(MessageHandler.getMessagePreview(message)).toBe(preview)
  })
})

describe('MessageHandler.sendReferenceMessage', () => {
  const conversation = { conversationType: 1, targetId: 'u2' }

  it('builds the quoted reply from the quoted message and the reply text', () => {
    const quoted = { messageType: 'RC:TxtMsg', content: { content: `${fifty}zz` }, senderUserId: 'u2', messageUId: 'U1', messageId: 7 }
    const body = MessageHandler.sendReferenceMessage(conversation, quoted, 'ok')
    expect(body && body.messageType).toBe('RC:ReferenceMsg')
    expect(body && body.content).toEqual({
      referMsgUserId: 'u2',
      referMsg: { content: `${fifty}...`, messageType: 'RC:TxtMsg' },
      referMsgUid: 'U1',
      content: 'ok',
      objName: 'RC:TxtMsg',
    })
  })

  it.each([
    [{ messageId: 7 }, '7', ''],
    [{}, '', ''],
    [{ senderUserId: 'u3', messageUId: 'U9', messageId: 7 }, 'U9', 'u3'],
  ])('takes the uid and sender of %j', (fields, uid, sender) => {
    const body = MessageHandler.sendReferenceMessage(conversation, { messageType: 'RC:ImgMsg', ...fields }, 'ok')
    expect(body && body.content.referMsgUid).toBe(uid)
    expect(body && body.content.referMsgUserId).toBe(sender)
  })

  it.each([
    ['no conversation', null, { messageType: 'RC:TxtMsg' }, 'ok'],
    ['no quoted message', conversation, null, 'ok'],
    ['an empty reply', conversation, { messageType: 'RC:TxtMsg' }, ''],
  ])('refuses %s with "参数不完整"', (_, target, quoted, text) => {
    expect(MessageHandler.sendReferenceMessage(target, quoted, text)).toBe(false)
    expect(ElMessage.warning).toHaveBeenCalledWith('参数不完整')
  })
})
