// Where the client keeps the seq of the last event it applied, per user, across restarts.

export interface SeqStore {
  load(userId: string): number | null
  save(userId: string, seq: number): void
}

/** Keeps seq in local storage under a key per application key and user. */
export function localSeqStore(appKey: string, storage: Storage = localStorage): SeqStore {
  const key = (userId: string) => `velmora-im-seq:${appKey}:${userId}`
  return {
    load(userId) {
      const value = Number(storage.getItem(key(userId)))
      return storage.getItem(key(userId)) !== null && Number.isSafeInteger(value) && value >= 0 ? value : null
    },
    save(userId, seq) {
      storage.setItem(key(userId), String(seq))
    },
  }
}
