// The emoji panel's table: six categories of 24 plain Unicode emoji each. The IM cloud
// carries them as ordinary text, so nothing here is a picture or a code to look up.
import { logError } from './log'

export interface EmojiCategory {
  /** Catalogue key of the category's tab. */
  name: string
  emojis: string[]
}

/** Code points as the table is written; a pair is a character with its emoji presentation selector. */
const VS16 = 0xfe0f
type Entry = number | [number, typeof VS16]

function category(name: string, entries: Entry[]): EmojiCategory {
  return { name, emojis: entries.map((entry) => (Array.isArray(entry) ? String.fromCodePoint(...entry) : String.fromCodePoint(entry))) }
}

export const emojiCategories: readonly EmojiCategory[] = Object.freeze([
  category('emoji.smileys', [
    0x1f600, 0x1f603, 0x1f604, 0x1f601, 0x1f606, 0x1f605, 0x1f602, 0x1f60a,
    0x1f607, 0x1f642, 0x1f643, 0x1f609, 0x1f60c, 0x1f60d, 0x1f618, 0x1f617,
    0x1f619, 0x1f61a, 0x1f60b, 0x1f61b, 0x1f61c, 0x1f917, 0x1f92d, 0x1f92b,
  ]),
  category('emoji.faces', [
    0x1f914, 0x1f910, 0x1f928, 0x1f610, 0x1f611, 0x1f636, 0x1f60f, 0x1f612,
    0x1f644, 0x1f62c, 0x1f614, 0x1f62a, 0x1f634, 0x1f637, 0x1f615, 0x1f61f,
    0x1f641, [0x2639, VS16], 0x1f62e, 0x1f632, 0x1f633, 0x1f622, 0x1f62d, 0x1f620,
  ]),
  category('emoji.gestures', [
    0x1f44d, 0x1f44e, 0x1f44c, [0x270c, VS16], 0x1f448, 0x1f449, 0x1f446, 0x1f447,
    [0x261d, VS16], [0x1f590, VS16], 0x270b, 0x1f44b, 0x1f44f, 0x1f64c, 0x1f450, 0x1f64f,
    0x1f91d, 0x270a, 0x1f44a, 0x1f91b, 0x1f91c, 0x1f918, 0x1f919, 0x1f4aa,
  ]),
  category('emoji.hearts', [
    [0x2764, VS16], 0x1f49b, 0x1f49a, 0x1f499, 0x1f49c, 0x1f5a4, 0x1f494, 0x1f495,
    [0x2665, VS16], 0x1f49e, 0x1f493, 0x1f497, 0x1f496, 0x1f498, 0x1f49d, 0x1f49f,
    0x1f48b, 0x1f48c, 0x1f490, 0x1f339, 0x1f337, 0x1f33a, 0x1f338, 0x1f33b,
  ]),
  category('emoji.objects', [
    0x1f389, 0x1f38a, 0x1f388, 0x1f381, 0x1f382, 0x1f370, 0x1f386, 0x1f387,
    0x2728, 0x1f3c6, 0x1f3c5, 0x1f947, 0x1f948, 0x1f949, 0x1f3a8, 0x1f3ad,
    0x1f3ac, 0x1f3a4, 0x1f3a7, 0x1f3b5, 0x1f3b6, 0x1f3b8, 0x1f3b9, 0x1f3bb,
  ]),
  category('emoji.animals', [
    0x1f436, 0x1f431, 0x1f42d, 0x1f439, 0x1f430, 0x1f98a, 0x1f43b, 0x1f43c,
    0x1f428, 0x1f42f, 0x1f981, 0x1f42e, 0x1f437, 0x1f438, 0x1f435, 0x1f648,
    0x1f649, 0x1f64a, 0x1f412, 0x1f414, 0x1f427, 0x1f426, 0x1f424, 0x1f423,
  ]),
])

const EMOJI_RANGES: readonly [number, number][] = [
  [0x1f600, 0x1f64f],
  [0x1f300, 0x1f5ff],
  [0x1f680, 0x1f6ff],
  [0x2600, 0x26ff],
  [0x2700, 0x27bf],
]

function hasEmojiCharacter(text: string): boolean {
  for (const character of text) {
    const code = character.codePointAt(0) ?? 0
    if (EMOJI_RANGES.some(([low, high]) => code >= low && code <= high)) return true
  }
  return false
}

/**
 * A native emoji as it stands; a hexadecimal code point ("1f600") as its character;
 * anything else, and a code beyond Unicode, unchanged.
 */
export function symbolToEmoji(symbol: string): string {
  if (hasEmojiCharacter(symbol) || !/^[0-9a-f]+$/i.test(symbol)) return symbol
  try {
    return String.fromCodePoint(Number.parseInt(symbol, 16))
  } catch (error) {
    logError('Emoji转换失败:', error)
    return symbol
  }
}
