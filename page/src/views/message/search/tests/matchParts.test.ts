import { describe, expect, it } from 'vitest'
import { matchParts, matches } from '../matchParts'

const marked = (text: string, keyword: string) => matchParts(text, keyword).map((part) => (part.isMatch ? `[${part.text}]` : part.text)).join('')

describe('matchParts', () => {
  it.each([
    ['Hello hello', 'hello', '[Hello] [hello]'],
    ['明天开会', '开会', '明天[开会]'],
    ['a.b*c', '.b*', 'a[.b*]c'],
    ['(x)', '(', '[(]x)'],
    ['<img src=x onerror=alert(1)>', 'img', '<[img] src=x onerror=alert(1)>'],
    ['nothing here', 'zz', 'nothing here'],
    ['anything', '', 'anything'],
    ['', 'a', ''],
    ['İstanbul istanbul', 'istanbul', 'İstanbul [istanbul]'],
  ])('%j searched for %j reads %j', (text, keyword, expected) => {
    expect(marked(text, keyword)).toBe(expected)
    expect(matchParts(text, keyword).map((part) => part.text).join('')).toBe(text)
  })

  it('finds regardless of letter case and never with an empty keyword', () => {
    expect(matches('Team Chat', 'team')).toBe(true)
    expect(matches('Team Chat', '')).toBe(false)
    expect(matches('a+b', '+')).toBe(true)
  })
})
