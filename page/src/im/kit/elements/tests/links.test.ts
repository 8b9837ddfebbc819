import { describe, expect, it } from 'vitest'
import { message } from '../../../lib/tests/fake_service'
import { MAX_LINK_LENGTH, splitLinks } from '../links'
import { renderMessage } from '../message_view'

/** The parts as `[text]` for plain text and `<text>` for a link. */
function shape(text: string): string {
  return splitLinks(text)
    .map((part) => (part.href === undefined ? `[${part.text}]` : `<${part.text}>`))
    .join('')
}

describe('splitLinks', () => {
  it.each([
    ['a bare address', 'https://example.com', '<https://example.com>'],
    ['an address in a sentence', 'see http://a.example/x?q=1#top now', '[see ]<http://a.example/x?q=1#top>[ now]'],
    ['two addresses', 'https://a.example and https://b.example', '<https://a.example>[ and ]<https://b.example>'],
    ['an upper-case scheme', 'HTTPS://EXAMPLE.COM/A', '<HTTPS://EXAMPLE.COM/A>'],
    ['a full stop after it', 'Read https://a.example/doc.', '[Read ]<https://a.example/doc>[.]'],
    ['a question after it', 'is it https://a.example?', '[is it ]<https://a.example>[?]'],
    ['a comma and quotes', '"https://a.example/x", ok', '["]<https://a.example/x>[", ok]'],
    ['brackets around it', '(https://a.example/x)', '[(]<https://a.example/x>[)]'],
    ['square brackets around it', '[https://a.example]', '[[]<https://a.example>[]]'],
    ['brackets inside it', 'https://en.example/wiki/Foo_(bar)', '<https://en.example/wiki/Foo_(bar)>'],
    ['brackets inside and around it', '(see https://en.example/Foo_(bar))', '[(see ]<https://en.example/Foo_(bar)>[)]'],
    ['Chinese right after it', '看这个https://a.example/x，很好', '[看这个]<https://a.example/x>[，很好]'],
    ['a port and an encoded path', 'http://127.0.0.1:8080/a%20b', '<http://127.0.0.1:8080/a%20b>'],
  ])('links %s', (_case, text, expected) => {
    expect(shape(text)).toBe(expected)
  })

  it.each([
    ['a bare domain', 'example.com and www.example.com'],
    ['javascript:', 'javascript:alert(1)'],
    ['data:', 'data:text/html,<script>alert(1)</script>'],
    ['file:', 'file:///etc/passwd'],
    ['the app origin', 'velmora://app/Main/Message'],
    ['ftp:', 'ftp://example.com/file'],
    ['a scheme inside a word', 'xhttps://example.com'],
    ['a scheme and nothing', 'http:// and https://'],
    ['a user name (a host that is not the one shown)', 'https://bank.example@evil.example/login'],
    ['a user and password', 'http://user:pass@example.com'],
    ['an empty host', 'http:///path'],
    ['markup', '<a href="https">x</a>'],
  ])('leaves %s as text', (_case, text) => {
    const parts = splitLinks(text)
    expect(parts.filter((part) => part.href !== undefined)).toEqual([])
    expect(parts.map((part) => part.text).join('')).toBe(text)
  })

  it('gives the parsed address and keeps the text as written', () => {
    expect(splitLinks('https://EXAMPLE.com/a b')[0]).toEqual({ text: 'https://EXAMPLE.com/a', href: 'https://example.com/a' })
  })

  it('stops an address at markup characters, which never reach the link', () => {
    const parts = splitLinks('https://a.example/"><img src=x onerror=alert(1)>')
    expect(parts[0]).toEqual({ text: 'https://a.example/', href: 'https://a.example/' })
    expect(parts.slice(1).map((part) => part.href)).toEqual([undefined])
  })

  it('leaves a huge address as text and handles a huge message quickly enough to draw', () => {
    const huge = `https://a.example/${'a'.repeat(MAX_LINK_LENGTH)}`
    expect(splitLinks(huge)).toEqual([{ text: huge }])
    const long = 'https://a.example/x '.repeat(10_000)
    expect(splitLinks(long).filter((part) => part.href !== undefined)).toHaveLength(10_000)
  })
})

describe('a text message with addresses', () => {
  it('draws links that open in a new browsing context, the rest and mentions as text', () => {
    const content = { content: '@Ann look https://a.example/<b>x</b> now', mentionedInfo: { type: 2, userIdList: ['u2'] } }
    const node = renderMessage({ key: 'k', message: message({ content }), state: 'sent', displayContent: content }, {
      userId: 'u1',
      sender: () => undefined,
      customMessage: {},
    })
    const links = [...node.querySelectorAll('a')]
    expect(links.map((a) => [a.textContent, a.getAttribute('href'), a.target, a.rel])).toEqual([
      ['https://a.example/', 'https://a.example/', '_blank', 'noopener noreferrer'],
    ])
    expect(node.querySelector('.vk-at')?.textContent).toBe('@Ann')
    expect(node.querySelector('b')).toBeNull()
    expect(node.querySelector('.vk-text')?.textContent).toBe(content.content)
  })
})
