import { describe, expect, it, vi } from 'vitest'
import { VirtualList } from '../virtual_list'

describe('VirtualList', () => {
  it('keeps only the items near the viewport in the DOM on a 10,000-item list', () => {
    const render = vi.fn((item: number) => {
      const node = document.createElement('div')
      node.textContent = String(item)
      return node
    })
    const list = new VirtualList<number>({ keyOf: String, render }, () => {})
    document.body.append(list.viewport)
    const items = Array.from({ length: 10_000 }, (_, i) => i)
    list.setItems(items, true)
    expect(list.drawnCount).toBeGreaterThan(0)
    expect(list.drawnCount).toBeLessThan(100)
    expect(render.mock.calls.length).toBeLessThan(100)
    // Adding one message draws no item again that is already drawn.
    render.mockClear()
    list.setItems([...items, 10_000])
    expect(render.mock.calls.length).toBeLessThan(2)
    list.viewport.remove()
  })
})
