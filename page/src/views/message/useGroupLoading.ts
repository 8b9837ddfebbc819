// Loads the open group's record and member list from the business server. Only the server's
// word that the user is not a member takes the group out of the list; any other failure
// keeps it and lets the panel offer a retry. A reply that is not for the latest load of the
// open conversation is dropped, so a slow reply never shows another group's state.
import { ElMessage } from 'element-plus'
import { ref, type Ref } from 'vue'
import { CoreEvent, kitCore } from '@/im/kit'
import { ConversationType, type Target } from '@/im/lib'
import { logDebug, logError } from '@/utils/log'
import { BusinessCodeError, get } from '@/utils/request'
import { decodeGroupInfo, decodeMembers, type GroupInfo, type GroupMember } from './group/groupRecords'
import { translate } from '@/lang'

export type LoadFailure = 'not-member' | 'retryable'

/** 403 is the server saying the user is not a member; everything else may pass. */
export function classifyLoadFailure(error: unknown): LoadFailure {
  return error instanceof BusinessCodeError && error.code === 403 ? 'not-member' : 'retryable'
}

export function useGroupLoading(openConversation: Ref<Target | null>, currentUserId: Ref<string | undefined>) {
  const groupInfo = ref<GroupInfo>({})
  const groupMembers = ref<GroupMember[]>([])
  const isGroupAdmin = ref(false)
  const hasLoadFailed = ref(false)
  let latestLoad = 0

  const isCurrent = (load: number, target: Target) =>
    load === latestLoad &&
    openConversation.value?.conversationType === target.conversationType &&
    openConversation.value.targetId === target.targetId

  /** One toast and at most one removal per load, whichever of its two requests fails first. */
  function onFailure(load: number, target: Target, label: string, error: unknown): void {
    logError(label, error)
    if (!isCurrent(load, target) || hasLoadFailed.value) return
    hasLoadFailed.value = true
    ElMessage.error(translate('groupPanel.membersUnavailable'))
    if (classifyLoadFailure(error) !== 'not-member') return
    groupMembers.value = []
    void kitCore.removeConversation({ conversationType: ConversationType.GROUP, targetId: target.targetId })
    kitCore.emit(CoreEvent.CONVERSATION, true)
  }

  function loadMembers(load: number, target: Target, path: string): void {
    get(`${path}/members`).then(
      (envelope) => {
        if (isCurrent(load, target)) groupMembers.value = decodeMembers(envelope.result)
      },
      (error: unknown) => onFailure(load, target, '加载群成员失败:', error),
    )
  }

  function loadRecord(load: number, target: Target, path: string): void {
    get(path).then(
      (envelope) => {
        if (!isCurrent(load, target)) return
        const record = decodeGroupInfo(envelope.result)
        groupInfo.value = record
        isGroupAdmin.value = record.creatorId !== undefined && record.creatorId === currentUserId.value
        logDebug('当前用户是否是群主/管理员:', record.creatorId, currentUserId.value)
      },
      (error: unknown) => onFailure(load, target, '加载群信息失败:', error),
    )
  }

  /** Forgets the previous group: another conversation is open, or none. */
  function clearGroup(): void {
    latestLoad += 1
    groupInfo.value = {}
    groupMembers.value = []
    isGroupAdmin.value = false
    hasLoadFailed.value = false
  }

  /** Starts both requests side by side; does nothing for a conversation that is not a group. */
  function loadGroup(target: Target): void {
    if (target.conversationType !== ConversationType.GROUP) return
    latestLoad += 1
    hasLoadFailed.value = false
    const path = `/group/${encodeURIComponent(target.targetId)}`
    loadMembers(latestLoad, target, path)
    loadRecord(latestLoad, target, path)
  }

  return { groupInfo, groupMembers, isGroupAdmin, hasLoadFailed, clearGroup, loadGroup }
}
