// When an '@' asks for the mention picker: at the start of the text or after a space or a
// line break, so that an address such as name@example never opens it.

const KEY_DELAY_MS = 50
const INPUT_DELAY_MS = 150

/** Whether the character before offset `p` of `text` is an '@' that opens the picker. */
export function isMentionTrigger(text: string, p: number): boolean {
  if (p <= 0 || text[p - 1] !== '@') return false
  if (p === 1) return true
  const before = text[p - 2]
  return before === ' ' || before === '\n' || before === '\r'
}

export interface MentionTriggerSource {
  /** The trigger acts only in group conversations. */
  isGroup(): boolean
  /** The composer's text and the caret's offset in it, or null when the page has no selection there. */
  readCaret(): { text: string; offset: number } | null
  /** The picker is wanted for the '@' just before `offset`. */
  trigger(offset: number): void
}

/**
 * Two paths to the same test: the '@' key (checked 50 ms later, once the character is in),
 * and every edit (checked at once, reported 150 ms later), which also catches an '@' from
 * an input method and one uncovered by deleting.
 */
export function useMentionTrigger(source: MentionTriggerSource) {
  function check(): number | null {
    const caret = source.readCaret()
    return caret !== null && isMentionTrigger(caret.text, caret.offset) ? caret.offset : null
  }

  function onAtKey(): void {
    if (!source.isGroup()) return
    setTimeout(() => {
      const offset = check()
      if (offset !== null) source.trigger(offset)
    }, KEY_DELAY_MS)
  }

  function onEdit(): void {
    if (!source.isGroup()) return
    const offset = check()
    if (offset !== null) setTimeout(() => source.trigger(offset), INPUT_DELAY_MS)
  }

  return { onAtKey, onEdit }
}
