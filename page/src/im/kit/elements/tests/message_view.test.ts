import { describe, expect, it } from 'vitest'
import type { Message } from '../../../lib'
import { message } from '../../../lib/tests/fake_service'
import type { HistoryItem } from '../../history_store'
import { renderMessage, type MessageViewContext } from '../message_view'

const HOSTILE = [
  '<img src=x onerror="window.__pwned=1">',
  '<script>window.__pwned=1</script>',
  '"><svg onload=alert(1)>',
  '<a href="javascript:alert(1)">x</a>',
  '&lt;b&gt;entity&lt;/b&gt;',
  '<style>*{display:none}</style>',
]

function item(overrides: Partial<Message>): HistoryItem {
  const m = message(overrides)
  return { key: m.messageUId, message: m, state: 'sent', displayContent: m.content }
}

function context(name: string, customMessage: MessageViewContext['customMessage'] = {}): MessageViewContext {
  return { userId: 'u1', sender: () => ({ name, portraitUri: 'javascript:alert(1)' }), customMessage }
}

/** Every element of the node is one the kit itself makes: no markup from the message got in. */
function expectNoInjectedMarkup(node: HTMLElement): void {
  expect(node.querySelectorAll('script, svg, style, a[href^="javascript"], [onerror], [onload]')).toHaveLength(0)
  for (const image of node.querySelectorAll('img')) expect(image.getAttribute('src') ?? '').not.toMatch(/^javascript:|^x$/)
}

describe('renderMessage', () => {
  it.each(HOSTILE)('shows %s as text in text, file, quoted and notice messages and in names', (hostile) => {
    const nodes = [
      renderMessage(item({ conversationType: 3, content: { content: hostile, mentionedInfo: { type: 1, userIdList: [] } } }), context(hostile)),
      renderMessage(item({ messageType: 'RC:FileMsg', content: { name: hostile, size: 10, fileUrl: 'javascript:alert(1)' } }), context(hostile)),
      renderMessage(item({ messageType: 'RC:ImgMsg', content: { content: hostile, imageUri: 'javascript:alert(1)' } }), context(hostile)),
      renderMessage(
        item({ messageType: 'RC:ReferenceMsg', content: { content: hostile, referMsg: { content: hostile }, referMsgUserId: 'u2' } }),
        context(hostile),
      ),
      renderMessage(item({ messageType: 'ST:GrpNtf', content: { operation: 'Kicked', data: { operatorNickname: hostile, targetUserDisplayNames: [hostile] } } }), context(hostile)),
      renderMessage(item({ isRecalled: true, content: {} }), context(hostile)),
    ]
    for (const node of nodes) expectNoInjectedMarkup(node)
    expect(nodes[0].textContent).toContain(hostile)
    expect(nodes[1].textContent).toContain(hostile)
    expect(nodes[3].textContent).toContain(hostile)
    expect(nodes[4].textContent).toContain(hostile)
  })

  it('inserts the markup of the page renderers and nothing else as markup', () => {
    const node = renderMessage(
      item({ messageType: 'kit:person', content: { name: 'Ann' } }),
      context('Bo', { userMessage: { 'kit:person': (m) => `<div class="text-message-body">${String(m.content.name)}</div>` } }),
    )
    expect(node.querySelector('.text-message-body')?.textContent).toBe('Ann')
  })

  it('draws the thumbnail inline, a download link for a file, the state of an own send and mentions apart', () => {
    const image = renderMessage(item({ messageType: 'RC:ImgMsg', content: { content: 'QUJD', imageUri: 'http://f/1.jpg' } }), context('A'))
    expect(image.querySelector('img.vk-image')?.getAttribute('src')).toBe('data:image/jpeg;base64,QUJD')
    const file = renderMessage(item({ messageType: 'RC:FileMsg', content: { name: 'a.pdf', size: 2048, fileUrl: 'http://f/a.pdf' } }), context('A'))
    expect(file.querySelector('a')?.getAttribute('href')).toBe('http://f/a.pdf')
    expect(file.textContent).toContain('2.0 KB')
    const sending: HistoryItem = { ...item({ messageDirection: 1, senderUserId: 'u1' }), state: 'failed' }
    expect(renderMessage(sending, context('A')).querySelector('.vk-msg-state .vk-failed-mark')?.textContent).toBe('发送失败')
    const mention = renderMessage(item({ content: { content: 'hi @Ann there', mentionedInfo: { type: 2, userIdList: ['u9'] } } }), context('A'))
    expect(mention.querySelector('.vk-at')?.textContent).toBe('@Ann')
  })
})
