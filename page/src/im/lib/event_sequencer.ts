// Orders a user's events by seq: applies the next one at once, drops duplicates, and
// holds back pushes that leave a gap until a sync has filled it.
import type { ImEvent } from './records'

export type Offer = 'applied' | 'duplicate' | 'held'

export class EventSequencer {
  private readonly held = new Map<number, ImEvent>()

  constructor(
    private last: number,
    private readonly apply: (event: ImEvent) => void,
  ) {}

  get lastSeq(): number {
    return this.last
  }

  get hasGap(): boolean {
    return this.held.size > 0
  }

  /** Offers an event (live or synced). Events with seq 0 are not logged and always apply. */
  offer(event: ImEvent): Offer {
    if (event.seq === 0) {
      this.apply(event)
      return 'applied'
    }
    if (event.seq <= this.last) return 'duplicate'
    if (event.seq > this.last + 1) {
      this.held.set(event.seq, event)
      return 'held'
    }
    this.advance(event)
    this.drain()
    return 'applied'
  }

  /** Forgets the order after the service's log was reset (its newest seq is below ours). */
  restart(seq: number): void {
    this.last = seq
    this.held.clear()
  }

  private advance(event: ImEvent): void {
    this.last = event.seq
    this.apply(event)
  }

  private drain(): void {
    for (const seq of [...this.held.keys()]) if (seq <= this.last) this.held.delete(seq)
    let next = this.held.get(this.last + 1)
    while (next) {
      this.held.delete(next.seq)
      this.advance(next)
      next = this.held.get(this.last + 1)
    }
  }
}
