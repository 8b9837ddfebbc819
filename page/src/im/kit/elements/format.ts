// Times and sizes as the kit's elements show them, dates in the user's language. `now` is
// a parameter so that the day boundaries can be tested.
import { kitLocale, kitText } from '../texts'

/** Minutes between two messages after which the message list shows the time again. */
export const TIME_GAP_MS = 5 * 60_000

function pad(value: number): string {
  return String(value).padStart(2, '0')
}

function clock(date: Date): string {
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`
}

function startOfDay(time: number): number {
  const date = new Date(time)
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime()
}

/** How many calendar days `time` lies before `now` (0 today, 1 yesterday). */
function daysBefore(time: number, now: number): number {
  return Math.round((startOfDay(now) - startOfDay(time)) / 86_400_000)
}

function isValidTime(time: number): boolean {
  return Number.isFinite(time) && time > 0
}

function dateText(date: Date, options: Intl.DateTimeFormatOptions): string {
  return new Intl.DateTimeFormat(kitLocale(), options).format(date)
}

/** The conversation list's short form: time of day, "yesterday", month and day, or the full date. */
export function formatTime(time: number, now = Date.now()): string {
  if (!isValidTime(time)) return ''
  const date = new Date(time)
  const days = daysBefore(time, now)
  if (days <= 0) return clock(date)
  if (days === 1) return kitText('yesterday')
  if (date.getFullYear() === new Date(now).getFullYear()) return dateText(date, { month: 'short', day: 'numeric' })
  return dateText(date, { year: 'numeric', month: 'numeric', day: 'numeric' })
}

/** The message list's time line: always with the time of day, the date as far as needed. */
export function formatMessageTime(time: number, now = Date.now()): string {
  if (!isValidTime(time)) return ''
  const date = new Date(time)
  const days = daysBefore(time, now)
  if (days <= 0) return clock(date)
  if (days === 1) return `${kitText('yesterday')} ${clock(date)}`
  if (date.getFullYear() === new Date(now).getFullYear()) return `${dateText(date, { month: 'short', day: 'numeric' })} ${clock(date)}`
  return `${dateText(date, { year: 'numeric', month: 'short', day: 'numeric' })} ${clock(date)}`
}

export function formatSize(bytes: unknown): string {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes < 0) return ''
  if (bytes < 1024) return `${bytes} B`
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`
}
