// The rows of the message list: each history item with the time line drawn above it, if
// any. A time shows above the first message and wherever more than TIME_GAP_MS passed
// since the message before.
import type { HistoryItem } from '../history_store'
import { TIME_GAP_MS, formatMessageTime } from './format'

export interface MessageRow {
  item: HistoryItem
  /** The time line above the message, or null for none. */
  time: string | null
}

/**
 * Builds the rows of `items`, reusing each row of `previous` whose item and time line
 * did not change, so that the list draws only the rows that did.
 */
export function buildMessageRows(items: HistoryItem[], previous: ReadonlyMap<string, MessageRow>, now = Date.now()): MessageRow[] {
  let previousTime = Number.NEGATIVE_INFINITY
  return items.map((item) => {
    const sentTime = item.message.sentTime
    const label = sentTime - previousTime > TIME_GAP_MS ? formatMessageTime(sentTime, now) : ''
    const time = label === '' ? null : label
    previousTime = sentTime
    const known = previous.get(item.key)
    return known && known.item === item && known.time === time ? known : { item, time }
  })
}
