import { describe, expect, it, vi } from 'vitest'
import { VirtualList } from '../virtual_list'

// As high as the list assumes before measuring, so that measuring moves nothing.
const ITEM_HEIGHT = 64
const VIEW_HEIGHT = 200

/** A list in a 200 px view whose items are 50 px high, with the layout the test page lacks. */
function laidOutList() {
  const render = vi.fn((item: number) => {
    const node = document.createElement('div')
    node.textContent = String(item)
    Object.defineProperty(node, 'offsetHeight', { get: () => ITEM_HEIGHT })
    return node
  })
  const list = new VirtualList<number>({ keyOf: String, render }, () => {})
  const { viewport } = list
  const spacer = viewport.firstElementChild as HTMLElement
  const scrollHeight = () => Math.max(VIEW_HEIGHT, parseFloat(spacer.style.height) || 0)
  let scrollTop = 0
  Object.defineProperties(viewport, {
    clientHeight: { get: () => VIEW_HEIGHT },
    scrollHeight: { get: scrollHeight },
    // Kept within the content, also when the content shrinks, as the browser does.
    scrollTop: {
      get: () => (scrollTop = Math.max(0, Math.min(scrollTop, scrollHeight() - VIEW_HEIGHT))),
      set: (value: number) => {
        scrollTop = value
      },
    },
  })
  document.body.append(viewport)
  const drawnItems = () => [...viewport.querySelectorAll<HTMLElement>('[data-key]')].map((node) => Number(node.dataset.key))
  const bottom = () => scrollHeight() - VIEW_HEIGHT
  return { list, viewport, render, drawnItems, bottom }
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()))
const upTo = (count: number) => Array.from({ length: count }, (_, i) => i)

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

  it('puts an item that comes below the newest into the DOM at once and follows it in the next frame', async () => {
    const { list, viewport, render, drawnItems, bottom } = laidOutList()
    list.setItems(upTo(20), true)
    expect(viewport.scrollTop).toBe(bottom())
    render.mockClear()
    const changes = new MutationObserver(() => {})
    changes.observe(viewport, { childList: true, subtree: true })
    list.setItems(upTo(21))
    expect(render.mock.calls.map(([item]) => item)).toEqual([20])
    expect(drawnItems().at(-1)).toBe(20)
    // Only the new row goes in: the rows already drawn are not taken out and put back.
    const records = changes.takeRecords()
    expect(records.flatMap((record) => [...record.removedNodes])).toEqual([])
    expect(records.flatMap((record) => [...record.addedNodes]).map((node) => (node as HTMLElement).dataset.key)).toEqual(['20'])
    changes.disconnect()
    await nextFrame()
    expect(viewport.scrollTop).toBe(21 * ITEM_HEIGHT - VIEW_HEIGHT)
    // A batch too long to draw at once is drawn by that frame, down to its newest item.
    list.setItems(upTo(41))
    await nextFrame()
    expect(viewport.scrollTop).toBe(bottom())
    expect(drawnItems().at(-1)).toBe(40)
  })

  it('keeps following the newest when a late scroll event of its own arrives after items came below', async () => {
    const { list, viewport, drawnItems, bottom } = laidOutList()
    list.setItems(upTo(20), true)
    list.setItems(upTo(21))
    // The event of the list's own scroll to the old bottom, dispatched only now.
    viewport.dispatchEvent(new Event('scroll'))
    list.setItems(upTo(22))
    await nextFrame()
    expect(viewport.scrollTop).toBe(bottom())
    expect(drawnItems().at(-1)).toBe(21)
  })

  it('leaves a reader who scrolled up before that frame where they are', async () => {
    const { list, viewport } = laidOutList()
    list.setItems(upTo(20), true)
    list.setItems(upTo(21))
    viewport.scrollTop = 100
    viewport.dispatchEvent(new Event('scroll'))
    await nextFrame()
    expect(viewport.scrollTop).toBe(100)
    // Further items keep the reader's place too.
    list.setItems(upTo(22))
    await nextFrame()
    expect(viewport.scrollTop).toBe(100)
  })
})
