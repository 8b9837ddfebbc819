import { describe, expect, it } from 'vitest'
import { avatar, cssUrl } from '../dom'

describe('portraits', () => {
  it.each([
    ['http://a.example/u1.png', 'url("http://a.example/u1.png")'],
    ['http://a.example/x.png"), url("http://b.example/y.png', 'url("http://a.example/x.png\\22 ), url(\\22 http://b.example/y.png")'],
    ['http://a.example/a\\"b\nc', 'url("http://a.example/a\\5c \\22 b\\a c")'],
  ])('quotes %j so that it stays one address', (address, expected) => {
    expect(cssUrl(address)).toBe(expected)
  })

  it('draws a safe address as the background and anything else as the empty look', () => {
    const drawn = avatar('http://a.example/u1.png')
    expect(drawn.tagName).toBe('SPAN')
    expect(drawn.classList.contains('vk-avatar-image')).toBe(true)
    expect(drawn.style.backgroundImage).toContain('http://a.example/u1.png')
    for (const unsafe of ['javascript:alert(1)', '', 42, undefined, 'data:text/html;base64,PHNjcmlwdD4=']) {
      const empty = avatar(unsafe)
      expect(empty.classList.contains('vk-avatar-empty')).toBe(true)
      expect(empty.getAttribute('style')).toBeNull()
    }
  })
})
