// The desktop features of the window shell: notifications, and the unread count in the
// window title and on the launcher. Outside the native window (a browser, tests) the
// notifications are left out and the count goes into the document's title.
import { logDebug } from '@/utils/log'
import { isRecord } from './decode'
import type { DesktopNotification } from './invoke'

/** The shell's event when the user clicks a notification; `detail.tag` names it. */
export const NOTIFICATION_ACTIVATED_EVENT = 'velmora:notification-activated'

// The document's own title, as index.html names it.
const baseTitle = document.title || 'Velmora'

export function notify(notification: DesktopNotification): void {
  const shellNotify = window.__velmora?.notify
  if (shellNotify) shellNotify(notification)
  else logDebug('桌面通知不可用:', notification.tag)
}

export function withdrawNotification(tag: string): void {
  window.__velmora?.withdrawNotification?.(tag)
}

/** "(3) Velmora"; the base title at 0. */
export function titleWithCount(count: number): string {
  return count > 0 ? `(${count}) ${baseTitle}` : baseTitle
}

export function setUnreadCount(count: number): void {
  const shellSetUnreadCount = window.__velmora?.setUnreadCount
  if (shellSetUnreadCount) shellSetUnreadCount(count)
  else document.title = titleWithCount(count)
}

/** Calls `handler` with the tag of each notification the user clicks; returns the unsubscribe. */
export function onNotificationActivated(handler: (tag: string) => void): () => void {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail
    if (isRecord(detail) && typeof detail.tag === 'string') handler(detail.tag)
  }
  window.addEventListener(NOTIFICATION_ACTIVATED_EVENT, listener)
  return () => window.removeEventListener(NOTIFICATION_ACTIVATED_EVENT, listener)
}
