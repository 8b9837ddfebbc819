// Loads the open group's record and member list from the business server. A group that
// cannot be loaded leaves the conversation list. Replies for a conversation that is no
// longer open are dropped, so a slow reply never shows another group's state.
import { ElMessage } from 'element-plus'
import { ref, type Ref } from 'vue'
import { CoreEvent, kitCore } from '@/im/kit'
import { ConversationType, type Target } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { logDebug, logError } from '@/utils/log'
import { get } from '@/utils/request'

export function useGroupLoading(openConversation: Ref<Target | null>, currentUserId: Ref<string | undefined>) {
  const groupInfo = ref<Record<string, unknown>>({})
  const groupMembers = ref<unknown[]>([])
  const isGroupAdmin = ref(false)

  const isStillOpen = (target: Target) =>
    openConversation.value?.conversationType === target.conversationType && openConversation.value.targetId === target.targetId

  function loadMembers(target: Target, path: string): void {
    get(`${path}/members`).then(
      (envelope) => {
        if (!isStillOpen(target)) return
        groupMembers.value = Array.isArray(envelope.result) ? envelope.result : []
      },
      (error: unknown) => {
        if (!isStillOpen(target)) return
        logError('加载群成员失败:', error)
        ElMessage.error('无法加载群成员信息，请确保您是该群的成员')
        void kitCore.removeConversation({ conversationType: ConversationType.GROUP, targetId: target.targetId })
        groupMembers.value = []
      },
    )
  }

  function loadRecord(target: Target, path: string): void {
    get(path).then(
      (envelope) => {
        if (!isStillOpen(target)) return
        const record = isRecord(envelope.result) ? envelope.result : {}
        groupInfo.value = record
        isGroupAdmin.value = record.creatorId !== undefined && record.creatorId === currentUserId.value
        logDebug('当前用户是否是群主/管理员:', record.creatorId, currentUserId.value)
      },
      (error: unknown) => {
        if (!isStillOpen(target)) return
        logError('加载群信息失败:', error)
        void kitCore.removeConversation({ conversationType: target.conversationType, targetId: target.targetId })
        kitCore.emit(CoreEvent.CONVERSATION, true)
      },
    )
  }

  /** Forgets the previous group: another conversation is open, or none. */
  function clearGroup(): void {
    groupInfo.value = {}
    groupMembers.value = []
    isGroupAdmin.value = false
  }

  /** Starts both requests side by side; does nothing for a conversation that is not a group. */
  function loadGroup(target: Target): void {
    if (target.conversationType !== ConversationType.GROUP) return
    const path = `/group/${encodeURIComponent(target.targetId)}`
    loadMembers(target, path)
    loadRecord(target, path)
  }

  return { groupInfo, groupMembers, isGroupAdmin, clearGroup, loadGroup }
}
