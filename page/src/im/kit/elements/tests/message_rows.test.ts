import { describe, expect, it } from 'vitest'
import { message } from '../../../lib/tests/fake_service'
import type { HistoryItem } from '../../history_store'
import { formatMessageTime, formatTime } from '../format'
import { updateMessageRows, type MessageRow } from '../message_rows'

const NOW = new Date(2026, 11, 14, 15, 30).getTime()
const MINUTE = 60_000

function item(uid: string, sentTime: number): HistoryItem {
  const m = message({ messageUId: uid, sentTime })
  return { key: uid, message: m, state: 'sent', displayContent: m.content }
}

describe('time formats', () => {
  it.each([
    ['today', new Date(2026, 11, 14, 9, 5), '09:05', '09:05'],
    ['yesterday, just before midnight', new Date(2026, 11, 13, 23, 59), '昨天', '昨天 23:59'],
    ['earlier this year', new Date(2026, 0, 2, 8, 0), '1月2日', '1月2日 08:00'],
    ['a year before', new Date(2025, 11, 31, 18, 45), '2025/12/31', '2025年12月31日 18:45'],
  ])('%s', (_case, date, listForm, messageForm) => {
    expect(formatTime(date.getTime(), NOW)).toBe(listForm)
    expect(formatMessageTime(date.getTime(), NOW)).toBe(messageForm)
  })

  it('shows nothing for a missing time', () => {
    expect(formatTime(0, NOW)).toBe('')
    expect(formatMessageTime(Number.NaN, NOW)).toBe('')
  })
})

describe('updateMessageRows', () => {
  const times = (rows: MessageRow[]) => rows.map((row) => row.time)

  it('shows the time above the first message and after more than five quiet minutes only', () => {
    const start = NOW - 60 * MINUTE
    const rows: MessageRow[] = []
    const items = [item('a', start), item('b', start + 5 * MINUTE), item('c', start + 10 * MINUTE + 1), item('d', start + 11 * MINUTE)]
    expect(updateMessageRows(rows, items, 0, NOW)).toBe(4)
    expect(times(rows)).toEqual(['14:30', null, '14:40', null])
  })

  it('keeps the rows that did not change, and redraws the first one when older messages come before it', () => {
    const latest = [item('c', NOW - 2 * MINUTE), item('d', NOW - MINUTE)]
    const rows: MessageRow[] = []
    updateMessageRows(rows, latest, 0, NOW)
    const first = [...rows]
    expect(updateMessageRows(rows, [item('b', NOW - 3 * MINUTE), ...latest], 0, NOW)).toBe(2)
    expect(rows[1]).not.toBe(first[0])
    expect(rows[1].time).toBeNull()
    expect(rows[2]).toBe(first[1])
  })

  it('makes only the rows from the first change on: a message at the end, one replaced in the middle', () => {
    const items = Array.from({ length: 6 }, (_, i) => item(`m${i}`, NOW - (60 - i) * MINUTE))
    const rows: MessageRow[] = []
    updateMessageRows(rows, items, 0, NOW)
    const before = [...rows]
    // Ten quiet minutes before the new message: it gets a time line of its own.
    const appended = [...items, item('m6', NOW - 40 * MINUTE)]
    expect(updateMessageRows(rows, appended, items.length, NOW)).toBe(1)
    expect(rows.slice(0, 6).every((row, i) => row === before[i])).toBe(true)
    expect(rows[6].time).toBe('14:50')
    const replaced = [...appended]
    replaced[2] = item('m2', replaced[2].message.sentTime)
    expect(updateMessageRows(rows, replaced, 2, NOW)).toBe(1)
    expect(rows.map((row) => row.item)).toEqual(replaced)
  })
})
