import messageActive from '@/assets/images/messageImg1.png'
import messageIdle from '@/assets/images/messageImg2.png'
import friendActive from '@/assets/images/friendImg1.png'
import friendIdle from '@/assets/images/friendImg2.png'
import roomActive from '@/assets/images/roomImg1.png'
import roomIdle from '@/assets/images/roomImg2.png'

export interface NavEntry {
  path: string
  labelKey: string
  activeIcon: string
  idleIcon: string
}

// Settings has no icon of its own and shows the groups icon.
export const NAV_ENTRIES: readonly NavEntry[] = [
  { path: '/Main/Message', labelKey: 'main.messages', activeIcon: messageActive, idleIcon: messageIdle },
  { path: '/Main/Friend', labelKey: 'main.friends', activeIcon: friendActive, idleIcon: friendIdle },
  { path: '/Main/Group', labelKey: 'main.groups', activeIcon: roomActive, idleIcon: roomIdle },
  { path: '/Main/Setting', labelKey: 'main.settings', activeIcon: roomActive, idleIcon: roomIdle },
]

/** The entry highlighted for a route path (query excluded), or -1 when it is none of the four. */
export function activeEntryIndex(path: string): number {
  return NAV_ENTRIES.findIndex((entry) => entry.path === path)
}
