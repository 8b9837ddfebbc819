// What the page hands to the kit core's `init`: profile providers, filters, renderers, hooks.
import type { Conversation, InitOption, Message, Target } from '../lib'
import type { KitTexts } from './texts'

export interface UserProfile {
  id: string
  name: string
  portraitUri: string
}

export interface ConversationProfile extends Target {
  name: string
  portraitUri: string
  memberCount: number
}

export interface GroupMemberProfile {
  id: string
  groupNickname?: string
  name: string
  portraitUri: string
}

/** The profile providers; the kit keeps what they return for as long as the page lives. */
export interface ProfileService {
  getUserProfile(userId: string): Promise<UserProfile>
  getConversationProfile(conversations: Conversation[]): Promise<ConversationProfile[]>
  getGroupMembers(conversation: Target): Promise<GroupMemberProfile[]>
}

/** A forward target as the page names it; the kit checks it before sending. */
export interface ForwardTarget {
  conversationType?: number
  targetId?: string
}

export interface CustomIntercept {
  /** True leaves the conversation out of the list. */
  interceptConversation?(conversation: Conversation | null | undefined): boolean
  /** True leaves the message out of the message list. */
  interceptMessage?(message: Message | null | undefined): boolean
}

/** Turns a message into text (previews) or markup (bubbles and notices). */
export type MessageRenderer = (message: Message) => string

export interface CustomMessage {
  /** Markup of a bubble with the sender's avatar. Inserted as markup. */
  userMessage?: Record<string, MessageRenderer>
  /** Markup of a centred notice. Inserted as markup. */
  notifyMessage?: Record<string, MessageRenderer>
  /** Conversation-list preview. Inserted as text. */
  lastMessage?: Record<string, MessageRenderer>
}

/**
 * Where a message to be drawn comes from: `live` when it is new to this client (pushed,
 * or caught up after a reconnect), `history` when loaded again from the history, `own`
 * for the user's own send from this window.
 */
export type DisplayOrigin = 'live' | 'history' | 'own'

export type DisplayHook = (
  content: Record<string, unknown>,
  conversationType: number,
  targetId: string,
  messageType: string,
  origin: DisplayOrigin,
  /** The service sent it itself (a notice of the business server), not a user. */
  isSystemMessage: boolean,
) => Record<string, unknown>

export type SendHook = (
  content: Record<string, unknown>,
  conversationType: number,
  targetId: string,
  messageType: string,
) => Record<string, unknown>

export interface CustomDisplayMessage {
  willSendMessage?: SendHook
  willDisplayMessages?: DisplayHook
  willDisplayConversationMessage?: DisplayHook
}

export interface KitOptions {
  appkey: string
  service: ProfileService
  libOption?: InitOption
  customIntercept?: CustomIntercept
  customMessage?: CustomMessage
  customDisplayMessage?: CustomDisplayMessage
  /** The page's catalogues for the kit's own words; without them a text shows as its key. */
  texts?: KitTexts
}
