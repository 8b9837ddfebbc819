// Web addresses in a message's text. Only http(s) addresses written out in full become
// links: no bare domains (too many false hits in chat: "file.txt", "v1.2"), no other
// schemes. Trailing punctuation and an unmatched closing bracket stay outside the link,
// and an address with a user name in it stays text ("https://bank.example@evil.example"
// shows one host and opens another).

export interface TextPart {
  text: string
  /** The address to open, for the parts that are links. */
  href?: string
}

/** Longer candidates stay text: no address a person pastes is that long, and parsing it is wasted work. */
export const MAX_LINK_LENGTH = 2048

// The scheme must start a word ("xhttp://" is no address); the address runs over the
// ASCII characters an address may hold, so Chinese text right after it ends it. A third
// slash is no host, though the URL parser would take the path for one.
const CANDIDATE = /(?<![A-Za-z0-9])https?:\/\/(?!\/)[A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=%]+/gi
const TRAILING = /[.,;:!?'*]$/
const CLOSERS: Record<string, string> = { ')': '(', ']': '[' }

function count(text: string, char: string): number {
  return text.split(char).length - 1
}

/** The candidate without what ends the sentence around it rather than the address. */
function trimEnd(candidate: string): string {
  let text = candidate
  for (;;) {
    const last = text.at(-1) ?? ''
    if (TRAILING.test(last)) text = text.slice(0, -1)
    else if (last in CLOSERS && count(text, last) > count(text, CLOSERS[last])) text = text.slice(0, -1)
    else return text
  }
}

/** The address to open for `text`, or null when it is no address to link. */
export function linkTarget(text: string): string | null {
  if (text.length > MAX_LINK_LENGTH) return null
  let url: URL
  try {
    url = new URL(text)
  } catch {
    return null
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null
  if (url.hostname === '' || url.username !== '' || url.password !== '') return null
  return url.href
}

/** `text` cut into plain parts and link parts, in order; joined they give `text` again. */
export function splitLinks(text: string): TextPart[] {
  const parts: TextPart[] = []
  let last = 0
  for (const match of text.matchAll(CANDIDATE)) {
    const start = match.index ?? 0
    const candidate = trimEnd(match[0])
    const href = linkTarget(candidate)
    if (href === null) continue
    if (start > last) parts.push({ text: text.slice(last, start) })
    parts.push({ text: candidate, href })
    last = start + candidate.length
  }
  if (last < text.length) parts.push({ text: text.slice(last) })
  return parts
}
