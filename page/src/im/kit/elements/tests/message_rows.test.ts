import { describe, expect, it } from 'vitest'
import { message } from '../../../lib/tests/fake_service'
import type { HistoryItem } from '../../history_store'
import { formatMessageTime, formatTime } from '../format'
import { buildMessageRows } from '../message_rows'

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

describe('buildMessageRows', () => {
  it('shows the time above the first message and after more than five quiet minutes only', () => {
    const start = NOW - 60 * MINUTE
    const items = [item('a', start), item('b', start + 5 * MINUTE), item('c', start + 10 * MINUTE + 1), item('d', start + 11 * MINUTE)]
    expect(buildMessageRows(items, new Map(), NOW).map((row) => row.time)).toEqual(['14:30', null, '14:40', null])
  })

  it('keeps the rows that did not change, and redraws the first one when older messages come before it', () => {
    const latest = [item('c', NOW - 2 * MINUTE), item('d', NOW - MINUTE)]
    const first = buildMessageRows(latest, new Map(), NOW)
    const known = new Map(first.map((row) => [row.item.key, row]))
    const again = buildMessageRows([item('b', NOW - 3 * MINUTE), ...latest], known, NOW)
    expect(again[1]).not.toBe(first[0])
    expect(again[1].time).toBeNull()
    expect(again[2]).toBe(first[1])
  })
})
