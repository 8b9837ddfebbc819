import { describe, expect, it } from 'vitest'
import type { Message } from '@/im/lib'
import { customMessage, quotePreview, referenceMessageMarkup } from '../custom_message'

function parse(markup: string): HTMLElement {
  const host = document.createElement('div')
  host.innerHTML = markup
  return host
}

const message = (messageType: string, content: Record<string, unknown>) => ({ messageType, content }) as unknown as Message

describe('quoted-message display', () => {
  const long = 'x'.repeat(51)
  it.each([
    [{ messageType: 'RC:TxtMsg', content: 'x'.repeat(50) }, 'x'.repeat(50)],
    [{ messageType: 'RC:TxtMsg', content: long }, `${'x'.repeat(50)}...`],
    [{ messageType: 'RC:TxtMsg', content: { content: 'inner' } }, 'inner'],
    [{ messageType: 'RC:TxtMsg', content: '' }, '[文本消息]'],
    [{ messageType: 'RC:ImgMsg', content: 'b64' }, '[图片]'],
    [{ messageType: 'RC:FileMsg', content: {} }, '[文件]'],
    [{ messageType: 'RC:VoiceMsg' }, '[语音]'],
    [{ messageType: 'RC:VideoMsg' }, '[视频]'],
    [{ messageType: 'kit:person', content: '' }, '[消息]'],
    [{ messageType: 'kit:person', content: long }, `${'x'.repeat(50)}...`],
  ])('previews %j as %s', (quoted, preview) => {
    expect(quotePreview(quoted).preview).toBe(preview)
  })

  it('names an unnamed sender and a missing quote', () => {
    expect(quotePreview(undefined)).toEqual({ sender: '未知用户', preview: '[消息已删除]' })
    expect(quotePreview({ messageType: 'RC:TxtMsg', content: 'a', senderUserName: '' }).sender).toBe('未知用户')
  })

  it('draws sender, preview and reply in the nested blocks, with markup from the message as text', () => {
    const host = parse(
      referenceMessageMarkup({
        content: { content: '<img src=x onerror=alert(1)>' },
        referenceMessage: { messageType: 'RC:TxtMsg', content: '<b>bold</b>', senderUserName: '<i>Ann</i>' },
      }),
    )
    const box = host.querySelector('.reference-message-display > .reference-message-box')
    expect(box?.querySelector('.reference-left-line')).not.toBeNull()
    expect(box?.querySelector('.reference-message-content .reference-sender-info .reference-sender-name')?.textContent).toBe('<i>Ann</i>')
    expect(box?.querySelector('.reference-message-text')?.textContent).toBe('<b>bold</b>')
    expect(host.querySelector('.reference-reply-content')?.textContent).toBe('<img src=x onerror=alert(1)>')
    expect(host.querySelectorAll('img, b, i')).toHaveLength(0)
  })
})

describe('custom type renderers', () => {
  it('draws a friend request with its description, the name as text', () => {
    const host = parse(customMessage.userMessage!['kit:person'](message('kit:person', { name: '<script>x</script>', age: '"hi"' })))
    const body = host.querySelector('.text-message-body')
    expect(body?.textContent).toBe('来自 <script>x</script> 的好友请求申请描述："hi"')
    expect(body?.querySelectorAll('ul > li')).toHaveLength(1)
    expect(host.querySelector('script')).toBeNull()
  })

  it('draws the notice type without a description', () => {
    const host = parse(customMessage.notifyMessage!['kit:GrpNtf'](message('kit:GrpNtf', { name: 'Bo' })))
    expect(host.querySelector('.text-message-body')?.textContent).toBe('来自 Bo 的好友请求')
    expect(host.querySelector('li')).toBeNull()
  })

  it.each([
    ['kit:person', '[好友请求]'],
    ['kit:GrpNtf', '[不带头像好友请求]'],
    ['RC:ReferenceMessage', '[引用消息]'],
  ])('previews %s as %s', (type, preview) => {
    expect(customMessage.lastMessage![type](message(type, {}))).toBe(preview)
  })
})
