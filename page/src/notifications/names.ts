// The sender's and the conversation's names for a notification: what the kit already
// knows, else one question to the profile providers, else the ids.
import { getConversationProfile, getUserProfile } from '@/custom_service'
import { kitCore } from '@/im/kit'
import { ConversationType, newConversation, type Message } from '@/im/lib'
import { logError } from '@/utils/log'

async function userName(userId: string): Promise<string> {
  const known = kitCore.profiles.user(userId)?.name
  if (known) return known
  try {
    return (await getUserProfile(userId)).name || userId
  } catch (error) {
    logError('通知: 取发送人名字失败:', error)
    return userId
  }
}

async function groupName(message: Message): Promise<string> {
  const known = kitCore.profiles.conversation(message)?.name
  if (known) return known
  const conversation = kitCore.conversations.get(message) ?? newConversation(message)
  const [profile] = await getConversationProfile([conversation])
  return profile?.name || message.targetId
}

export async function namesOf(message: Message): Promise<{ senderName: string; conversationName: string }> {
  if (message.conversationType !== ConversationType.GROUP) {
    const senderName = kitCore.profiles.conversation(message)?.name || (await userName(message.senderUserId))
    return { senderName, conversationName: senderName }
  }
  const member = kitCore.profiles.groupSender(message.targetId, message.senderUserId)?.name
  const [senderName, conversationName] = await Promise.all([member ? Promise.resolve(member) : userName(message.senderUserId), groupName(message)])
  return { senderName, conversationName }
}
