// The conversation screen's shortcuts, wherever the focus is on it: Ctrl+K goes to the
// search field, Alt+Up and Alt+Down open the conversation above or below the open one.
import { onBeforeUnmount, onMounted } from 'vue'
import { kitCore } from '@/im/kit'
import { targetKey, type Conversation, type Target } from '@/im/lib'

/** The id of the search field above the conversation list, which Ctrl+K focuses. */
export const SEARCH_FIELD_ID = 'conversation-search'

/**
 * The conversation `step` rows away from the open one in the list's order; with none open,
 * the first (down) or the last (up). Null past either end or for an empty list.
 */
export function neighbourOf(list: readonly Conversation[], open: Target | null, step: 1 | -1): Conversation | null {
  if (list.length === 0) return null
  const index = open === null ? -1 : list.findIndex((conversation) => targetKey(conversation) === targetKey(open))
  if (index < 0) return step === 1 ? list[0] : list[list.length - 1]
  return list[index + step] ?? null
}

function hasOnly(event: KeyboardEvent, modifier: 'ctrl' | 'alt'): boolean {
  const ctrl = event.ctrlKey || event.metaKey
  return !event.shiftKey && (modifier === 'ctrl' ? ctrl && !event.altKey : event.altKey && !ctrl)
}

export function useConversationShortcuts(): void {
  function onKeydown(event: KeyboardEvent): void {
    if (event.defaultPrevented || event.isComposing) return
    if (hasOnly(event, 'ctrl') && event.key.toLowerCase() === 'k') {
      const field = document.getElementById(SEARCH_FIELD_ID)
      if (field === null) return
      event.preventDefault()
      field.focus()
      if (field instanceof HTMLInputElement) field.select()
      return
    }
    if (hasOnly(event, 'alt') && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      event.preventDefault()
      const next = neighbourOf(kitCore.conversations.list(), kitCore.currentConversation, event.key === 'ArrowUp' ? -1 : 1)
      if (next !== null) void kitCore.selectConversation(next)
    }
  }

  onMounted(() => document.addEventListener('keydown', onKeydown))
  onBeforeUnmount(() => document.removeEventListener('keydown', onKeydown))
}
