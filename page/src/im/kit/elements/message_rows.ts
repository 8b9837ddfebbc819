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
 * Brings `rows` up to date with `items`, of which the first `from` are the same as when the
 * rows were made: those rows stay, and each later row is kept when its item and time line
 * did not change, so that the list draws only the rows that did. Returns how many rows were
 * made new: a message added at the end costs one, whatever the length of the history.
 */
export function updateMessageRows(rows: MessageRow[], items: readonly HistoryItem[], from: number, now = Date.now()): number {
  const start = Math.min(from, rows.length, items.length)
  const previous = new Map(rows.slice(start).map((row) => [row.item.key, row]))
  rows.length = start
  let made = 0
  for (let i = start; i < items.length; i += 1) {
    const item = items[i]
    const sentTime = item.message.sentTime
    const previousTime = i > 0 ? items[i - 1].message.sentTime : Number.NEGATIVE_INFINITY
    const label = sentTime - previousTime > TIME_GAP_MS ? formatMessageTime(sentTime, now) : ''
    const time = label === '' ? null : label
    const known = previous.get(item.key)
    if (known && known.item === item && known.time === time) {
      rows.push(known)
    } else {
      rows.push({ item, time })
      made += 1
    }
  }
  return made
}
