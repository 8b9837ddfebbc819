// Where the client keeps the seq of the last event it applied, per user, across restarts.

export interface SeqStore {
  load(userId: string): number | null
  save(userId: string, seq: number): void
}

/**
 * Keeps seq in local storage under a key per application key and user. A write to local
 * storage blocks the page, and every applied event saves: the writes of one task (a live
 * message, or a page of caught-up events) become one, made in the task after it.
 */
export function localSeqStore(appKey: string, storage: Storage = localStorage): SeqStore {
  const key = (userId: string) => `velmora-im-seq:${appKey}:${userId}`
  const unwritten = new Map<string, number>()
  const writeAll = () => {
    for (const [userId, seq] of unwritten) storage.setItem(key(userId), String(seq))
    unwritten.clear()
  }
  return {
    load(userId) {
      const pending = unwritten.get(userId)
      if (pending !== undefined) return pending
      const stored = storage.getItem(key(userId))
      const value = Number(stored)
      return stored !== null && Number.isSafeInteger(value) && value >= 0 ? value : null
    },
    save(userId, seq) {
      if (unwritten.size === 0) setTimeout(writeAll, 0)
      unwritten.set(userId, seq)
    },
  }
}
