// Names and portraits from the page's providers, each asked once per page life (a group's
// members again after a group notice). Lookups answer at once with what is known and
// fetch the rest; `changes` fires when something new has arrived.
import { targetKey, type Conversation, type Target } from '../lib'
import { Listeners } from '../lib/listeners'
import type { ConversationProfile, GroupMemberProfile, ProfileService, UserProfile } from './options'

export interface SenderProfile {
  name: string
  portraitUri: string
}

export class ProfileCache {
  readonly changes = new Listeners<{ changed: undefined }>()
  private readonly users = new Map<string, UserProfile | null>()
  private readonly groups = new Map<string, Map<string, GroupMemberProfile> | null>()
  private readonly conversations = new Map<string, ConversationProfile | null>()
  private queuedConversations: Conversation[] = []

  constructor(private readonly service: () => ProfileService | null) {}

  user(userId: string): UserProfile | undefined {
    if (!this.users.has(userId)) this.fetchUser(userId)
    return this.users.get(userId) ?? undefined
  }

  /** The sender as a group shows it: the group nickname first, then the own name. */
  groupSender(groupId: string, userId: string): SenderProfile | undefined {
    if (!this.groups.has(groupId)) this.fetchGroup(groupId)
    const member = this.groups.get(groupId)?.get(userId)
    if (member) return { name: member.groupNickname || member.name || userId, portraitUri: member.portraitUri }
    return this.user(userId)
  }

  conversation(target: Target): ConversationProfile | undefined {
    return this.conversations.get(targetKey(target)) ?? undefined
  }

  /** Asks for the profiles of conversations not known yet, all in one provider call. */
  requestConversations(conversations: Conversation[]): void {
    const unknown = conversations.filter((c) => !this.conversations.has(targetKey(c)))
    if (unknown.length === 0) return
    for (const c of unknown) this.conversations.set(targetKey(c), null)
    const isFirstInBatch = this.queuedConversations.length === 0
    this.queuedConversations.push(...unknown)
    if (isFirstInBatch) queueMicrotask(() => this.fetchConversations())
  }

  /** Forgets a group's members (after a group notice) so that they are asked again. */
  forgetGroup(groupId: string): void {
    if (this.groups.delete(groupId)) this.changed()
  }

  private async fetchUser(userId: string): Promise<void> {
    const service = this.service()
    if (!service) return
    this.users.set(userId, null)
    try {
      this.users.set(userId, await service.getUserProfile(userId))
      this.changed()
    } catch (error) {
      console.warn('[kit] no profile for user', userId, error)
    }
  }

  private async fetchGroup(groupId: string): Promise<void> {
    const service = this.service()
    if (!service) return
    this.groups.set(groupId, null)
    try {
      const members = await service.getGroupMembers({ conversationType: 3, targetId: groupId })
      this.groups.set(groupId, new Map(members.map((m) => [m.id, m])))
      this.changed()
    } catch (error) {
      console.warn('[kit] no members for group', groupId, error)
    }
  }

  private async fetchConversations(): Promise<void> {
    const batch = this.queuedConversations
    this.queuedConversations = []
    const service = this.service()
    if (!service || batch.length === 0) return
    try {
      const profiles = await service.getConversationProfile(batch)
      for (const profile of profiles) this.conversations.set(targetKey(profile), profile)
      this.changed()
    } catch (error) {
      console.warn('[kit] no conversation profiles', error)
      for (const c of batch) this.conversations.delete(targetKey(c))
    }
  }

  private changed(): void {
    this.changes.emit('changed', undefined)
  }
}
