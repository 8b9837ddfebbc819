import { describe, expect, it } from 'vitest'
import { DraftStore, draftKey } from '../composer/draftStore'

function memoryStorage() {
  const items = new Map<string, string>()
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
    key: (index: number) => [...items.keys()][index] ?? null,
    get length() {
      return items.size
    },
  }
}

const group = { conversationType: 3, targetId: 'g1' }
const chat = { conversationType: 1, targetId: 'g1' }

describe('draft store', () => {
  it('keys drafts by user, conversation type and target, escaping the ids', () => {
    const keys = [draftKey('u1', group), draftKey('u1', chat), draftKey('u2', group), draftKey('u:1', { conversationType: 1, targetId: 'a:b' })]
    expect(new Set(keys).size).toBe(4)
    expect(keys[3]).toBe('composer-draft:u%3A1:1:a%3Ab')
  })

  it('hands a kept draft back once, for its own conversation only', () => {
    const store = new DraftStore<string>(memoryStorage())
    store.keep('a', 'draft of a')
    expect(store.take('b')).toBeUndefined()
    expect(store.take('a')).toBe('draft of a')
    expect(store.take('a')).toBeUndefined()
  })

  it('stores the text for a restart and forgets an empty one', () => {
    const storage = memoryStorage()
    const store = new DraftStore<string>(storage)
    store.saveText('a', 'hello\nworld')
    expect(new DraftStore<string>(storage).loadText('a')).toBe('hello\nworld')
    store.saveText('a', '  \n')
    expect(storage.items.has('a')).toBe(false)
    expect(store.loadText('a')).toBe('')
  })

  it('survives a storage that refuses', () => {
    const refusing = {
      getItem: () => {
        throw new Error('denied')
      },
      setItem: () => {
        throw new Error('quota')
      },
      removeItem: () => {},
      key: () => {
        throw new Error('denied')
      },
      length: 1,
    }
    const store = new DraftStore<string>(refusing)
    expect(() => store.saveText('a', 'x')).not.toThrow()
    expect(store.loadText('a')).toBe('')
    expect(() => store.clear()).not.toThrow()
  })

  it('forgets every draft on clear, and nothing else in the storage', () => {
    const storage = memoryStorage()
    storage.setItem('lang', 'en')
    const store = new DraftStore<string>(storage)
    store.saveText(draftKey('u1', group), 'one')
    store.saveText(draftKey('u2', chat), 'two')
    store.keep(draftKey('u1', group), 'live')
    store.clear()
    expect([...storage.items.keys()]).toEqual(['lang'])
    expect(store.take(draftKey('u1', group))).toBeUndefined()
  })
})
