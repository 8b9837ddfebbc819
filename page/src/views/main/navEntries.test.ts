import { describe, expect, it } from 'vitest'
import { activeEntryIndex, NAV_ENTRIES } from './navEntries'

describe('navigation entries', () => {
  it.each([
    ['/Main/Message', 0],
    ['/Main/Friend', 1],
    ['/Main/Group', 2],
    ['/Main/Setting', 3],
    ['/Main/WeChatDemo', -1],
    ['/', -1],
  ])('%s highlights entry %i', (path, index) => {
    expect(activeEntryIndex(path)).toBe(index)
  })

  it('gives settings the groups icons', () => {
    expect(NAV_ENTRIES[3].activeIcon).toBe(NAV_ENTRIES[2].activeIcon)
    expect(NAV_ENTRIES[3].idleIcon).toBe(NAV_ENTRIES[2].idleIcon)
  })
})
