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
 * and every edit (reported 150 ms later), which also catches an '@' from an input method
 * and one uncovered by deleting. One '@' asks once: an edit while a check waits adds none,
 * and every check reads the caret when it runs, so an '@' already replaced by a mention
 * never opens the picker again.
 */
export function useMentionTrigger(source: MentionTriggerSource) {
  let waiting: ReturnType<typeof setTimeout> | null = null

  function check(): number | null {
    const caret = source.readCaret()
    return caret !== null && isMentionTrigger(caret.text, caret.offset) ? caret.offset : null
  }

  function checkLater(delayMs: number): void {
    if (waiting !== null) return
    waiting = setTimeout(() => {
      waiting = null
      const offset = check()
      if (offset !== null) source.trigger(offset)
    }, delayMs)
  }

  function onAtKey(): void {
    if (source.isGroup()) checkLater(KEY_DELAY_MS)
  }

  function onEdit(): void {
    if (source.isGroup() && check() !== null) checkLater(INPUT_DELAY_MS)
  }

  return { onAtKey, onEdit }
}
