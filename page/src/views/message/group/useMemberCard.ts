// The user card of a group member: whether the two are friends, and "send message", which opens
// (or starts) the private conversation with the member.
import { ElMessage } from 'element-plus'
import { ref, shallowRef } from 'vue'
import { kitCore } from '@/im/kit'
import { ConversationType } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { logError } from '@/utils/log'
import { get } from '@/utils/request'
import type { GroupMember } from './groupRecords'
import { translate } from '@/lang'

export function useMemberCard(onChatOpened: () => void) {
  const showUserDialog = ref(false)
  // Shallow: a reply is matched to its card by identity, which a deep proxy would break.
  const selectedUser = shallowRef<GroupMember | null>(null)
  // Kept between cards: until a reply arrives the card shows the last answer.
  const isFriend = ref(false)

  function openUserCard(member: GroupMember): void {
    selectedUser.value = member
    showUserDialog.value = true
    get(`/friendship/is_friend/${encodeURIComponent(member.user.id)}`).then(
      (envelope) => {
        if (selectedUser.value !== member || !isRecord(envelope.result)) return
        isFriend.value = envelope.result.isFriend === true
      },
      (error: unknown) => logError('查询好友关系失败:', error),
    )
  }

  async function sendMessage(): Promise<void> {
    const member = selectedUser.value
    if (member === null) return
    const reply = await kitCore.selectConversation({ conversationType: ConversationType.PRIVATE, targetId: member.user.id })
    if (reply.code !== 0) {
      logError('打开私聊失败:', reply.code, reply.msg)
      ElMessage.error(translate('groupPanel.openChatFailed'))
      return
    }
    showUserDialog.value = false
    onChatOpened()
    ElMessage.success(translate('message.switchToPrivateChat'))
  }

  return { showUserDialog, selectedUser, isFriend, openUserCard, sendMessage }
}
