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
import { failure, fromAnswer, success, type ImResult } from './result'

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

/** Pages through the whole list (at most `maxPages` pages); a failed page fails the whole. */
export async function getAllConversations(client: ImClient, maxPages = 20): Promise<ImResult<Conversation[]>> {
  const all: Conversation[] = []
  let before: number | undefined
  for (let page = 0; page < maxPages; page += 1) {
    const result = await getConversationList(client, before === undefined ? {} : { before })
    if (result.code !== 0 || !result.data) return failure(result.code, result.msg)
    all.push(...result.data.conversations)
    const last = result.data.conversations.at(-1)
    if (!result.data.hasMore || !last) break
    before = last.operationTime
  }
  return success(all)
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

/** What `searchMessages` looks for: a keyword, within one conversation or all of the user's. */
export interface MessageSearch {
  keyword: string
  conversationType?: number
  targetId?: string
  /** Messages with a smaller messageId only (the next page). */
  before?: number
  count?: number
}

/** The user's messages holding the keyword, newest first, authorised like the history. */
export async function searchMessages(client: ImClient, search: MessageSearch): Promise<ImResult<{ messages: Message[]; hasMore: boolean }>> {
  return fromAnswer(await client.request('searchMessages', { ...search }), decodeHistoryPage)
}

export async function recallMessage(client: ImClient, messageUId: string): Promise<ImResult<Message>> {
  return fromAnswer(await client.request('recallMessage', { messageUId }), decodeMessageAnswer)
}

export async function deleteMessages(client: ImClient, of: Target, messageUIds: string[]): Promise<ImResult<null>> {
  return fromAnswer(await client.request('deleteMessages', { ...target(of), messageUIds }), nothing)
}

/** Marks the conversation read up to the message sent at `upTo` (ms, inclusive). */
export async function clearUnread(client: ImClient, of: Target, upTo: number): Promise<ImResult<Conversation>> {
  return fromAnswer(await client.request('clearUnread', { ...target(of), upTo }), decodeConversationAnswer)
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
