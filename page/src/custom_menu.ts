// The page's items in the kit's context menus, the single quote slot the composer fills,
// and the forward prompt.
import type { CustomMenuItem, ForwardProvider, ForwardTarget } from '@/im/kit'
import type { Conversation, Message } from '@/im/lib'
import { translate } from '@/lang'

type QuoteHandler = (message: Message) => void

let quoteHandler: QuoteHandler | null = null

/** Registers the composer's quote handler; a later call replaces the earlier one. */
export function setReferenceMessageCallback(handler: QuoteHandler): void {
  quoteHandler = handler
}

export const messaggeCustomMenu: CustomMenuItem<Message>[] = [
  {
    name: () => translate('message.reference'),
    callback: (message) => quoteHandler?.(message),
  },
]

export const conversationCustomMenu: CustomMenuItem<Conversation>[] = [
  {
    name: () => translate('conversation.customButton'),
    callback: (conversation) => window.alert(`${translate('conversation.customButtonAlert')}${JSON.stringify(conversation)}`),
  },
]

/**
 * Reads "type&targetId": the type is the integer value of the first part, the id the
 * text up to a second "&". Null for an empty answer.
 */
export function parseForwardTarget(answer: string | null | undefined): ForwardTarget | null {
  if (answer === null || answer === undefined || answer === '') return null
  const [type, targetId] = answer.split('&')
  return { conversationType: Number.parseInt(type, 10), targetId }
}

export const forwardList: ForwardProvider = {
  callback: () => {
    const target = parseForwardTarget(window.prompt(translate('conversation.forwardPrompt'), '1&11'))
    return target === null ? undefined : [target]
  },
}
