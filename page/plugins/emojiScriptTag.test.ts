import { describe, expect, it } from 'vitest'
import { emojiScriptTag } from './emojiScriptTag'

describe('emojiScriptTag', () => {
  it('is left out when no address is set', () => {
    expect(emojiScriptTag('', 'sha384-abc')).toBe('')
  })

  it('loads asynchronously and keeps integrity and cross-origin', () => {
    expect(emojiScriptTag('https://cdn.test/emoji-2.2.11.js', 'sha384-abc')).toBe(
      '<script async src="https://cdn.test/emoji-2.2.11.js" integrity="sha384-abc" crossorigin="anonymous"></script>',
    )
  })

  it('refuses an address without an integrity hash', () => {
    expect(() => emojiScriptTag('https://cdn.test/emoji.js', ' ')).toThrow(/INTEGRITY/)
  })

  it('escapes quotes so a setting cannot break out of the attribute', () => {
    expect(emojiScriptTag('https://x.test/"><b>', 'sha384-a"b')).toBe(
      '<script async src="https://x.test/&quot;>&lt;b>" integrity="sha384-a&quot;b" crossorigin="anonymous"></script>',
    )
  })
})
