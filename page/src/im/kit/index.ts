// The kit: its core (store, bus, sends) and its two list elements.
export { kitCore, KitCore, RECALL_PERIOD_MS } from './core'
export { CoreEvent } from './bus'
export { mentionsUser } from './conversation_store'
export { unreadTotal } from './unread'
export { formatTime } from './elements/format'
export { defineCustomElements, DisabledMessageContextMenu, ConversationListElement, MessageListElement } from './elements'
export type { CustomMenuItem, ForwardProvider, ForwardTarget } from './elements'
export type {
  ConversationProfile,
  CustomDisplayMessage,
  CustomIntercept,
  CustomMessage,
  DisplayHook,
  DisplayOrigin,
  GroupMemberProfile,
  KitOptions,
  MessageRenderer,
  ProfileService,
  SendHook,
  UserProfile,
} from './options'
export type { HistoryItem, SendState } from './history_store'
export type { KitTexts, TextValues } from './texts'
export { SendErrorCode, type PrepareMessage } from './sending'
