// Drafts per conversation: what the composer held when the user switched away (kept in
// memory, whole), and its text in local storage per user and conversation, for a restart.
import type { Target } from '@/im/lib'

const KEY_PREFIX = 'composer-draft'

export function draftKey(userId: string, target: Target): string {
  return `${KEY_PREFIX}:${encodeURIComponent(userId)}:${target.conversationType}:${encodeURIComponent(target.targetId)}`
}

export class DraftStore<Live> {
  private readonly live = new Map<string, Live>()

  /** `release` frees what a live draft holds (its previews' object URLs) when it is forgotten. */
  constructor(
    private readonly storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>,
    private readonly release: (draft: Live) => void = () => {},
  ) {}

  /** Keeps the whole draft of a conversation that is left. */
  keep(key: string, draft: Live): void {
    this.live.set(key, draft)
  }

  /** The draft kept for a conversation, handed back once. */
  take(key: string): Live | undefined {
    const draft = this.live.get(key)
    this.live.delete(key)
    return draft
  }

  /** Stores the text; an empty text leaves nothing behind. Storage failures (full, denied) lose only the copy. */
  saveText(key: string, text: string): void {
    try {
      if (text.trim() === '') this.storage.removeItem(key)
      else this.storage.setItem(key, text)
    } catch {
      // The live draft still holds it for this run.
    }
  }

  loadText(key: string): string {
    try {
      return this.storage.getItem(key) ?? ''
    } catch {
      return ''
    }
  }

  /** Forgets every draft, kept and stored, of every user (signing out). */
  clear(): void {
    for (const draft of this.live.values()) this.release(draft)
    this.live.clear()
    try {
      const stored: string[] = []
      for (let index = 0; index < this.storage.length; index += 1) {
        const key = this.storage.key(index)
        if (key?.startsWith(`${KEY_PREFIX}:`)) stored.push(key)
      }
      for (const key of stored) this.storage.removeItem(key)
    } catch {
      // A storage that refuses holds nothing we could remove.
    }
  }
}
