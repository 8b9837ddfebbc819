// The conversation named by the route query that the friend and group lists write.
import type { LocationQuery } from 'vue-router'
import { ConversationType, type Target } from '@/im/lib'

const DEFAULT_TYPES: Record<string, number> = {
  friend: ConversationType.PRIVATE,
  group: ConversationType.GROUP,
}

function single(value: LocationQuery[string]): string | undefined {
  const first = Array.isArray(value) ? value[0] : value
  return typeof first === 'string' && first !== '' ? first : undefined
}

/** The target to open, or null when the query names none. */
export function conversationFromQuery(query: LocationQuery): Target | null {
  const from = single(query.from)
  const targetId = single(query.targetId)
  if (from === undefined || !(from in DEFAULT_TYPES) || targetId === undefined) return null
  const type = single(query.conversationType)
  return { conversationType: type === undefined ? DEFAULT_TYPES[from] : Number.parseInt(type, 10), targetId }
}
