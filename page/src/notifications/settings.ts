// The notification settings, kept per user in local storage so that two accounts on one
// machine each keep their own. Nothing secret is stored.
import { isRecord } from '@/platform/decode'

export interface NotificationSettings {
  isEnabled: boolean
  showPreview: boolean
}

export const DEFAULT_NOTIFICATION_SETTINGS: Readonly<NotificationSettings> = { isEnabled: true, showPreview: true }

const storageKey = (userId: string) => `velmora-notifications:${encodeURIComponent(userId)}`

/** A stored record; a member that is missing or not a boolean keeps its default. */
export function decodeNotificationSettings(raw: unknown): NotificationSettings {
  const record = isRecord(raw) ? raw : {}
  const flag = (key: keyof NotificationSettings) => (typeof record[key] === 'boolean' ? record[key] : DEFAULT_NOTIFICATION_SETTINGS[key])
  return { isEnabled: flag('isEnabled'), showPreview: flag('showPreview') }
}

export function loadNotificationSettings(userId: string, storage: Storage = localStorage): NotificationSettings {
  try {
    const text = storage.getItem(storageKey(userId))
    return decodeNotificationSettings(text === null ? null : JSON.parse(text))
  } catch {
    return { ...DEFAULT_NOTIFICATION_SETTINGS }
  }
}

export function saveNotificationSettings(userId: string, settings: NotificationSettings, storage: Storage = localStorage): void {
  try {
    storage.setItem(storageKey(userId), JSON.stringify(settings))
  } catch {
    // A full or denied storage: the choice is not kept, and the next read gives the defaults.
  }
}
