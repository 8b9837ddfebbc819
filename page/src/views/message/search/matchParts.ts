// Splits a text around the places that match the search, so that the matches can be marked
// while every part stays text.

export interface TextPart {
  text: string
  isMatch: boolean
}

function pattern(keyword: string): RegExp {
  return new RegExp(keyword.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'giu')
}

/** Letter case is ignored; an empty keyword matches nothing. */
export function matchParts(text: string, keyword: string): TextPart[] {
  if (keyword === '') return [{ text, isMatch: false }]
  const parts: TextPart[] = []
  let from = 0
  for (const match of text.matchAll(pattern(keyword))) {
    if (match.index > from) parts.push({ text: text.slice(from, match.index), isMatch: false })
    parts.push({ text: match[0], isMatch: true })
    from = match.index + match[0].length
  }
  if (from < text.length || parts.length === 0) parts.push({ text: text.slice(from), isMatch: false })
  return parts
}

export function matches(text: string, keyword: string): boolean {
  return keyword !== '' && pattern(keyword).test(text)
}
