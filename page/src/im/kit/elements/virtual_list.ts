// A vertical list that keeps only the items near the viewport in the DOM. Item heights
// are measured once drawn and estimated before; the scroll position is anchored to an
// item, so items added above (older pages) or measured late do not move the view, and a
// list scrolled to the bottom stays there when items are added below. The places are
// computed again only from the first item that changed, so adding one at the end costs the
// same at any length. While the reader is at the newest item, items added below go into the
// DOM at once and are measured in the next frame, so a live message forces no layout.

export interface VirtualListSource<T> {
  keyOf(item: T): string
  render(item: T): HTMLElement
}

/** An item at the top of the view, and how far it is scrolled past. */
export interface ListPosition {
  key: string
  delta: number
}

/** A position with the index its item had when it was taken. */
type PlacedPosition = ListPosition & { index: number }

const ESTIMATED_HEIGHT = 64
const OVERSCAN_PX = 600
const BOTTOM_SLACK_PX = 8
/** At most this many items added below the drawn ones go in at once; more wait for the frame. */
const MAX_ITEMS_DRAWN_AT_ONCE = 8

export class VirtualList<T> {
  readonly viewport: HTMLElement
  private readonly spacer: HTMLElement
  private readonly window: HTMLElement
  private items: readonly T[] = []
  /** offsets[i] is the top of item i; offsets[items.length] the total height. Grows by doubling. */
  private offsets = new Float64Array(1)
  private placed = 0
  private readonly heights = new Map<string, number>()
  private readonly drawn = new Map<string, { item: T; node: HTMLElement; generation: number }>()
  /** The range of items in the DOM: [drawnFirst, drawnLast). */
  private drawnFirst = 0
  private drawnLast = 0
  /** Nodes made since the last measuring. */
  private readonly unmeasured = new Set<HTMLElement>()
  /** Items came below while at the newest: the next frame scrolls to the bottom. */
  private isBottomPending = false
  /** The scroll position last seen in a scroll event, or set by the list itself. */
  private lastScrollTop = 0
  private generation = 0
  private isFrameQueued = false
  private isStuckToBottom = true
  /** A picture finished loading: the next frame measures every drawn node again. */
  private isMeasureAllQueued = false
  private measuredTotal = 0
  private measuredCount = 0

  constructor(
    private readonly source: VirtualListSource<T>,
    private readonly onNearTop: () => void,
  ) {
    this.viewport = document.createElement('div')
    this.viewport.className = 'vk-msg-scroll'
    this.spacer = document.createElement('div')
    this.spacer.className = 'vk-msg-spacer'
    this.window = document.createElement('div')
    this.window.className = 'vk-msg-window'
    this.spacer.append(this.window)
    this.viewport.append(this.spacer)
    // A picture that finishes loading changes its item's height.
    this.viewport.addEventListener(
      'load',
      () => {
        this.isMeasureAllQueued = true
        this.queueFrame()
      },
      true,
    )
    this.viewport.addEventListener('scroll', () => {
      // Scroll events come late: items may have come below since the list went to the bottom,
      // which leaves it short of the bottom without the reader moving. Only a move up leaves it.
      const scrollTop = this.viewport.scrollTop
      const hasReaderMovedUp = scrollTop < this.lastScrollTop - BOTTOM_SLACK_PX
      this.lastScrollTop = scrollTop
      this.isStuckToBottom = this.isBottomPending ? !hasReaderMovedUp : this.isAtBottom()
      this.queueFrame()
    })
  }

  /** Number of item nodes in the DOM now (for tests and benchmarks). */
  get drawnCount(): number {
    return this.drawn.size
  }

  /** How many times an item's place was computed, all layouts together (for tests and benchmarks). */
  get placedCount(): number {
    return this.placed
  }

  /** The drawn item with this key; a node the user points at is always drawn. */
  drawnItem(key: string): T | undefined {
    return this.drawn.get(key)?.item
  }

  /**
   * Takes the items; the first `unchanged` are the same as before, in the same places.
   * `toBottom` jumps to the newest (a conversation was opened), unless `position` says where
   * the reader was in it before.
   */
  setItems(items: readonly T[], toBottom = false, unchanged = 0, position: ListPosition | null = null): void {
    const isFollowingNewest = !toBottom && this.isStuckToBottom
    const anchor = toBottom ? position : isFollowingNewest ? null : this.anchor()
    this.items = items
    this.layout(Math.min(unchanged, items.length))
    if (isFollowingNewest) {
      this.followNewest(unchanged)
      return
    }
    if ((toBottom && position === null) || anchor === null) this.scrollToBottom()
    else this.restore(anchor)
    this.isStuckToBottom = this.isAtBottom()
    this.draw()
  }

  /** Where the view is now: the item at its top, or null when it shows the newest. */
  position(): ListPosition | null {
    return this.isStuckToBottom ? null : this.anchor()
  }

  /** Draws every visible item again (names or portraits arrived). */
  redraw(): void {
    this.generation += 1
    this.isMeasureAllQueued = true
    this.queueFrame()
  }

  /** Scrolls the item into the middle of the view; false when it is not in the list. */
  scrollToKey(key: string): boolean {
    const index = this.items.findIndex((item) => this.source.keyOf(item) === key)
    if (index < 0) return false
    const middle = (this.offsets[index] + this.offsets[index + 1]) / 2
    this.viewport.scrollTop = Math.max(0, middle - this.viewport.clientHeight / 2)
    this.isStuckToBottom = this.isAtBottom()
    this.draw()
    return true
  }

  /** Scrolls the item of `key` into view and draws it at once; its node, or null when it is not listed. */
  reveal(key: string): HTMLElement | null {
    const index = this.items.findIndex((item) => this.source.keyOf(item) === key)
    if (index < 0) return null
    const top = this.offsets[index]
    const bottom = this.offsets[index + 1]
    const { scrollTop, clientHeight } = this.viewport
    if (top < scrollTop) this.viewport.scrollTop = top
    else if (bottom > scrollTop + clientHeight) this.viewport.scrollTop = bottom - clientHeight
    this.isStuckToBottom = this.isAtBottom()
    this.draw()
    return this.drawn.get(key)?.node ?? null
  }

  /** The node of the item of `key`, when it is in the DOM now. */
  drawnNode(key: string): HTMLElement | undefined {
    return this.drawn.get(key)?.node
  }

  scrollToBottom(): void {
    this.viewport.scrollTop = this.viewport.scrollHeight
    this.lastScrollTop = this.viewport.scrollTop
    this.isStuckToBottom = true
  }

  private isAtBottom(): boolean {
    const { scrollTop, clientHeight, scrollHeight } = this.viewport
    return scrollTop + clientHeight >= scrollHeight - BOTTOM_SLACK_PX
  }

  /**
   * The reader is at the newest item: what came below goes into the DOM now, and the next
   * frame, which lays the page out anyway, measures it and scrolls to the bottom. Nothing here
   * reads the layout.
   */
  private followNewest(unchanged: number): void {
    const count = this.items.length
    if (count - this.drawnLast <= MAX_ITEMS_DRAWN_AT_ONCE) {
      // Only new items below the drawn ones (a live message): they are added, nothing else is touched.
      if (unchanged >= this.drawnLast && count >= this.drawnLast) this.appendWindow(count)
      else this.fillWindow(Math.min(this.drawnFirst, count), count)
    }
    this.isBottomPending = true
    this.queueFrame()
  }

  private queueFrame(): void {
    if (this.isFrameQueued) return
    this.isFrameQueued = true
    requestAnimationFrame(() => {
      this.isFrameQueued = false
      // Unless the reader scrolled away meanwhile.
      if (this.isBottomPending && this.isStuckToBottom) this.scrollToBottom()
      this.isBottomPending = false
      this.draw()
    })
  }

  /** Unmeasured items are assumed as high as the mean of those measured so far. */
  private heightOf(item: T): number {
    const estimate = this.measuredCount > 0 ? this.measuredTotal / this.measuredCount : ESTIMATED_HEIGHT
    return this.heights.get(this.source.keyOf(item)) ?? estimate
  }

  /** Places the items from `from` on; those before keep their places. */
  private layout(from: number): void {
    const count = this.items.length
    if (this.offsets.length < count + 1) {
      const grown = new Float64Array(Math.max(count + 1, this.offsets.length * 2))
      grown.set(this.offsets.subarray(0, from + 1))
      this.offsets = grown
    }
    for (let i = from; i < count; i += 1) this.offsets[i + 1] = this.offsets[i] + this.heightOf(this.items[i])
    this.placed += count - from
    this.spacer.style.height = `${this.offsets[count]}px`
  }

  /** First item whose bottom edge lies below `y`. */
  private indexAt(y: number): number {
    let low = 0
    let high = this.items.length
    while (low < high) {
      const middle = (low + high) >> 1
      if (this.offsets[middle + 1] <= y) low = middle + 1
      else high = middle
    }
    return low
  }

  private anchor(): PlacedPosition | null {
    if (this.items.length === 0) return null
    const scrollTop = this.viewport.scrollTop
    const index = Math.min(this.indexAt(scrollTop), this.items.length - 1)
    return { key: this.source.keyOf(this.items[index]), index, delta: scrollTop - this.offsets[index] }
  }

  private restore(anchor: ListPosition & { index?: number }): void {
    // Usually the anchor is where it was (items came below it); else it is looked for.
    const placed = anchor.index ?? -1
    const isInPlace = placed >= 0 && placed < this.items.length && this.source.keyOf(this.items[placed]) === anchor.key
    const index = isInPlace ? placed : this.items.findIndex((item) => this.source.keyOf(item) === anchor.key)
    if (index >= 0) this.viewport.scrollTop = this.offsets[index] + anchor.delta
  }

  private draw(): void {
    const scrollTop = this.viewport.scrollTop
    const height = this.viewport.clientHeight || 800
    const first = this.indexAt(Math.max(0, scrollTop - OVERSCAN_PX))
    const last = Math.min(this.items.length, this.indexAt(scrollTop + height + OVERSCAN_PX) + 1)
    const nodes = this.fillWindow(first, last)
    const mustMeasureAll = this.isMeasureAllQueued
    this.isMeasureAllQueued = false
    this.measure(first, nodes, mustMeasureAll ? null : this.unmeasured)
    this.unmeasured.clear()
    if (scrollTop < OVERSCAN_PX) this.onNearTop()
  }

  /** The item's node as drawn now, made when it is missing or out of date. */
  private nodeOf(item: T, key: string): HTMLElement {
    let entry = this.drawn.get(key)
    if (!entry || entry.item !== item || entry.generation !== this.generation) {
      entry = { item, node: this.source.render(item), generation: this.generation }
      entry.node.dataset.key = key
      this.drawn.set(key, entry)
      this.unmeasured.add(entry.node)
    }
    return entry.node
  }

  /** Adds the items from the drawn end to before `last` below the drawn ones; reads no layout. */
  private appendWindow(last: number): void {
    for (let i = this.drawnLast; i < last; i += 1) this.window.append(this.nodeOf(this.items[i], this.source.keyOf(this.items[i])))
    this.drawnLast = last
  }

  /** Puts the items from `first` to before `last` in the DOM, making the nodes missing; reads no layout. */
  private fillWindow(first: number, last: number): HTMLElement[] {
    const nodes: HTMLElement[] = []
    const keep = new Set<string>()
    for (let i = first; i < last; i += 1) {
      const key = this.source.keyOf(this.items[i])
      keep.add(key)
      nodes.push(this.nodeOf(this.items[i], key))
    }
    for (const [key, entry] of [...this.drawn]) {
      if (keep.has(key)) continue
      this.drawn.delete(key)
      this.unmeasured.delete(entry.node)
    }
    this.drawnFirst = first
    this.drawnLast = last
    this.placeWindow(first)
    const focused = document.activeElement
    const focusedKey = focused instanceof HTMLElement && this.window.contains(focused) ? focused.closest<HTMLElement>('[data-key]')?.dataset.key : undefined
    this.syncWindow(nodes)
    // An item drawn anew while it had the focus keeps it.
    if (focusedKey !== undefined && !this.window.contains(document.activeElement)) this.drawn.get(focusedKey)?.node.focus({ preventScroll: true })
    return nodes
  }

  /**
   * Makes the window's children `nodes`, in order, touching only what differs: a live message
   * or an older page adds its rows at one end, and a scroll step drops a few at the other,
   * while the rows in between stay where they are.
   */
  private syncWindow(nodes: HTMLElement[]): void {
    const wanted = new Set<Element>(nodes)
    for (const child of [...this.window.children]) if (!wanted.has(child)) child.remove()
    let next = this.window.firstElementChild
    for (const node of nodes) {
      if (node === next) next = next.nextElementSibling
      else this.window.insertBefore(node, next)
    }
  }

  private placeWindow(first: number): void {
    const transform = `translateY(${this.offsets[first] ?? 0}px)`
    if (this.window.style.transform !== transform) this.window.style.transform = transform
  }

  /**
   * Takes the heights of the nodes drawn new (or of all, when `fresh` is null); when they
   * differ from what was assumed, lays out again around the same anchor.
   */
  private measure(first: number, nodes: HTMLElement[], fresh: Set<HTMLElement> | null): void {
    let changedFrom = Number.POSITIVE_INFINITY
    nodes.forEach((node, i) => {
      if (fresh !== null && !fresh.has(node)) return
      const measured = node.offsetHeight
      if (measured <= 0) return
      const key = this.source.keyOf(this.items[first + i])
      const previous = this.heights.get(key)
      if (previous !== measured) {
        this.heights.set(key, measured)
        this.measuredTotal += measured - (previous ?? 0)
        if (previous === undefined) this.measuredCount += 1
        changedFrom = Math.min(changedFrom, first + i)
      }
    })
    if (changedFrom === Number.POSITIVE_INFINITY) return
    const anchor = this.isStuckToBottom ? null : this.anchor()
    this.layout(changedFrom)
    this.placeWindow(first)
    if (anchor === null) this.scrollToBottom()
    else this.restore(anchor)
  }
}
