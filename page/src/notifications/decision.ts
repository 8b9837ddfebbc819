// Whether a message that just arrived from someone else deserves a desktop notification.

export interface ArrivalContext {
  /** The user's setting. */
  isEnabled: boolean
  isWindowFocused: boolean
  /** The message's conversation is the open one. */
  isConversationOpen: boolean
  isDoNotDisturb: boolean
  /** The message mentions the user, or everyone. */
  mentionsUser: boolean
}

/**
 * Notifies unless the user is looking at the conversation already. A muted conversation
 * stays silent, except for a mention of the user, which always gets through.
 */
export function shouldNotify(context: ArrivalContext): boolean {
  if (!context.isEnabled) return false
  if (context.isWindowFocused && context.isConversationOpen) return false
  return !context.isDoNotDisturb || context.mentionsUser
}
