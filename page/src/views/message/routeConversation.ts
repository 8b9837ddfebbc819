// The conversation named by the route query that the friend and group lists write.
import type { LocationQuery } from 'vue-router'
import { ConversationType, type Target } from '@/im/lib'

// Who sends the screen to a conversation, and the type it means when the query names none.
// A notification always names the type.
const DEFAULT_TYPES: Record<string, number | undefined> = {
  friend: ConversationType.PRIVATE,
  group: ConversationType.GROUP,
  notification: undefined,
}

function single(value: LocationQuery[string]): string | undefined {
  const first = Array.isArray(value) ? value[0] : value
  return typeof first === 'string' && first !== '' ? first : undefined
}

/** The target to open, or null when the query names none. */
export function conversationFromQuery(query: LocationQuery): Target | null {
  const from = single(query.from)
  const targetId = single(query.targetId)
  if (from === undefined || !Object.hasOwn(DEFAULT_TYPES, from) || targetId === undefined) return null
  const type = single(query.conversationType)
  const conversationType = type === undefined ? DEFAULT_TYPES[from] : Number.parseInt(type, 10)
  return conversationType === undefined || Number.isNaN(conversationType) ? null : { conversationType, targetId }
}
