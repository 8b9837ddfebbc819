// The service's operations as typed calls over a connected client. Each resolves an
// ImResult and never rejects.
import type { ImClient } from './client'
import {
  decodeConversationAnswer,
  decodeConversationPage,
  decodeHistoryPage,
  decodeMessageAnswer,
  type Conversation,
  type Message,
  type Target,
} from './records'
import { fromAnswer, type ImResult } from './result'

function target({ conversationType, targetId }: Target): Record<string, unknown> {
  return { conversationType, targetId }
}

// Answers whose result carries nothing the caller needs.
const nothing = (): null => null

export async function getConversationList(
  client: ImClient,
  page: { count?: number; before?: number } = {},
): Promise<ImResult<{ conversations: Conversation[]; hasMore: boolean }>> {
  return fromAnswer(await client.request('getConversationList', { ...page }), decodeConversationPage)
}

export async function getConversation(client: ImClient, of: Target): Promise<ImResult<Conversation>> {
  return fromAnswer(await client.request('getConversation', target(of)), decodeConversationAnswer)
}

export async function getHistory(
  client: ImClient,
  of: Target,
  page: { before?: number; count?: number },
): Promise<ImResult<{ messages: Message[]; hasMore: boolean }>> {
  return fromAnswer(await client.request('getHistory', { ...target(of), ...page }), decodeHistoryPage)
}

export async function recallMessage(client: ImClient, messageUId: string): Promise<ImResult<Message>> {
  return fromAnswer(await client.request('recallMessage', { messageUId }), decodeMessageAnswer)
}

export async function deleteMessages(client: ImClient, of: Target, messageUIds: string[]): Promise<ImResult<null>> {
  return fromAnswer(await client.request('deleteMessages', { ...target(of), messageUIds }), nothing)
}

export async function clearUnread(client: ImClient, of: Target): Promise<ImResult<Conversation>> {
  return fromAnswer(await client.request('clearUnread', target(of)), decodeConversationAnswer)
}

export async function setTop(client: ImClient, of: Target, isTop: boolean): Promise<ImResult<Conversation>> {
  return fromAnswer(await client.request('setTop', { ...target(of), isTop }), decodeConversationAnswer)
}

export async function setDoNotDisturb(client: ImClient, of: Target, isDoNotDisturb: boolean): Promise<ImResult<Conversation>> {
  return fromAnswer(await client.request('setDoNotDisturb', { ...target(of), isDoNotDisturb }), decodeConversationAnswer)
}

export async function removeConversation(client: ImClient, of: Target): Promise<ImResult<null>> {
  return fromAnswer(await client.request('removeConversation', target(of)), nothing)
}
