import { describe, expect, it, vi } from 'vitest'
import { emojiCategories, symbolToEmoji } from './emojiConfig'

const hex = (emoji: string) => [...emoji].map((c) => c.codePointAt(0)!.toString(16).toUpperCase())

describe('emojiCategories', () => {
  it('holds six categories of 24 distinct emoji, 144 in all', () => {
    expect(emojiCategories.map((c) => c.name)).toEqual(['emoji.smileys', 'emoji.faces', 'emoji.gestures', 'emoji.hearts', 'emoji.objects', 'emoji.animals'])
    for (const category of emojiCategories) expect(category.emojis).toHaveLength(24)
    expect(new Set(emojiCategories.flatMap((c) => c.emojis)).size).toBe(144)
  })

  it.each([
    [0, ['1F600', '1F603', '1F604', '1F601', '1F606', '1F605', '1F602', '1F60A']],
    [1, ['1F914', '1F910', '1F928', '1F610', '1F611', '1F636', '1F60F', '1F612']],
    [2, ['1F44D', '1F44E', '1F44C', '270C FE0F', '1F448', '1F449', '1F446', '1F447']],
    [3, ['2764 FE0F', '1F49B', '1F49A', '1F499', '1F49C', '1F5A4', '1F494', '1F495']],
    [4, ['1F389', '1F38A', '1F388', '1F381', '1F382', '1F370', '1F386', '1F387']],
    [5, ['1F436', '1F431', '1F42D', '1F439', '1F430', '1F98A', '1F43B', '1F43C']],
  ])('category %i starts with its fixed first row', (index, row) => {
    expect(emojiCategories[index].emojis.slice(0, 8).map((e) => hex(e).join(' '))).toEqual(row)
  })

  it('ends the smileys, hearts and animals as fixed', () => {
    const tail = (index: number, n: number) => emojiCategories[index].emojis.slice(-n).map((e) => hex(e).join(' '))
    expect(tail(0, 3)).toEqual(['1F917', '1F92D', '1F92B'])
    expect(tail(3, 8)).toEqual(['1F48B', '1F48C', '1F490', '1F339', '1F337', '1F33A', '1F338', '1F33B'])
    expect(tail(5, 8)).toEqual(['1F649', '1F64A', '1F412', '1F414', '1F427', '1F426', '1F424', '1F423'])
  })

  it('has exactly six entries with the presentation selector, each a single character before it', () => {
    const withSelector = emojiCategories.flatMap((c, index) =>
      c.emojis.filter((e) => e.includes('\uFE0F')).map((e) => [index, hex(e).join(' ')]),
    )
    expect(withSelector).toEqual([
      [1, '2639 FE0F'],
      [2, '270C FE0F'],
      [2, '261D FE0F'],
      [2, '1F590 FE0F'],
      [3, '2764 FE0F'],
      [3, '2665 FE0F'],
    ])
    for (const emoji of emojiCategories.flatMap((c) => c.emojis)) {
      expect([...emoji].length).toBe(emoji.includes('\uFE0F') ? 2 : 1)
    }
  })
})

describe('symbolToEmoji', () => {
  it.each([
    ['1f600', '\u{1F600}'],
    ['1F44D', '\u{1F44D}'],
    ['\u{1F600}', '\u{1F600}'],
    ['\u2764\uFE0F', '\u2764\uFE0F'],
    ['\u{1F917}', '\u{1F917}'],
    ['hello', 'hello'],
    ['', ''],
    ['1f60g', '1f60g'],
  ])('%j gives %j', (symbol, expected) => {
    expect(symbolToEmoji(symbol)).toBe(expected)
  })

  it('leaves a code beyond Unicode unchanged and logs the failure', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(symbolToEmoji('110000')).toBe('110000')
    expect(error).toHaveBeenCalledWith('Emoji转换失败:', expect.anything())
  })

  it('leaves every entry of the table unchanged', () => {
    for (const emoji of emojiCategories.flatMap((c) => c.emojis)) expect(symbolToEmoji(emoji)).toBe(emoji)
  })
})
