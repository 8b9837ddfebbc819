// The kit core's event bus, shared by the kit and the page.

export const CoreEvent = {
  /** Emitted by the page with `true`: reload the conversation list. */
  CONVERSATION: 'conversation',
  /** A conversation was opened (the record) or closed (null). */
  SWITCH_CONVERSATION: 'switch_conversation',
  /** The kit's own quote item was chosen (the message). */
  REFERENCE_MESSAGE: 'reference_message',
} as const

export type BusHandler = (payload?: unknown) => void

export class EventBus {
  private readonly handlers = new Map<string, BusHandler[]>()

  on(event: string, handler: BusHandler): void {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler])
  }

  off(event: string, handler: BusHandler): void {
    this.handlers.set(
      event,
      (this.handlers.get(event) ?? []).filter((h) => h !== handler),
    )
  }

  /** Calls every handler in the order they were added; one handler's throw does not stop the rest. */
  emit(event: string, payload?: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) {
      try {
        handler(payload)
      } catch (error) {
        console.error(`[kit] handler of ${event} failed:`, error)
      }
    }
  }
}
