import { afterEach, describe, expect, it, vi } from 'vitest'
import { localSeqStore } from '../seq_store'

describe('localSeqStore', () => {
  afterEach(() => {
    vi.useRealTimers()
    localStorage.clear()
  })

  it('writes the saves of one task once, after it, and reads its own unwritten seq', () => {
    vi.useFakeTimers()
    const setItem = vi.spyOn(Storage.prototype, 'setItem')
    const store = localSeqStore('app')
    for (let seq = 1; seq <= 100; seq += 1) store.save('u1', seq)
    expect(setItem).not.toHaveBeenCalled()
    expect(store.load('u1')).toBe(100)
    vi.runAllTimers()
    expect(setItem).toHaveBeenCalledTimes(1)
    expect(localSeqStore('app').load('u1')).toBe(100)
    setItem.mockRestore()
  })

  it('keeps each user apart and reads nothing from a broken entry', () => {
    vi.useFakeTimers()
    const store = localSeqStore('app')
    store.save('u1', 7)
    store.save('u2', 9)
    vi.runAllTimers()
    localStorage.setItem('velmora-im-seq:app:u3', 'not a number')
    const reopened = localSeqStore('app')
    expect([reopened.load('u1'), reopened.load('u2'), reopened.load('u3'), reopened.load('u4')]).toEqual([7, 9, null, null])
  })
})
