// Registers the kit's elements.
import { ConversationListElement } from './conversation_list'
import { MessageListElement } from './message_list'

/** Defines `conversation-list` and `message-list`; later calls change nothing. */
export function defineCustomElements(): void {
  if (!customElements.get('conversation-list')) customElements.define('conversation-list', ConversationListElement)
  if (!customElements.get('message-list')) customElements.define('message-list', MessageListElement)
}

export { ConversationListElement, MessageListElement }
export { DisabledMessageContextMenu } from './message_menu'
export type { ForwardProvider, ForwardTarget } from './message_menu'
export type { CustomMenuItem } from './context_menu'
