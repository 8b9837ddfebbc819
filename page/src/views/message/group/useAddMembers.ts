// The add-member dialog: the user's friends that are not members yet, a search, and the
// request that adds the ticked ones in ticking order.
import { ElMessage } from 'element-plus'
import { computed, ref, type Ref } from 'vue'
import type { Target } from '@/im/lib'
import { logDebug, logError } from '@/utils/log'
import { get, post } from '@/utils/request'
import { addableFriends, decodeCandidates, searchCandidates, type Candidate, type GroupMember } from './groupRecords'
import { translate } from '@/lang'

export function useAddMembers(openGroup: () => Target | null, members: Ref<GroupMember[]>, onAdded: (group: Target) => void) {
  const showAddMemberDialogVisible = ref(false)
  const addMemberSearchKeyword = ref('')
  const availableMembers = ref<Candidate[]>([])
  const selectedAddMembers = ref<string[]>([])
  const isSending = ref(false)
  const shownCandidates = computed(() => searchCandidates(availableMembers.value, addMemberSearchKeyword.value))

  async function openAddDialog(): Promise<void> {
    selectedAddMembers.value = []
    addMemberSearchKeyword.value = ''
    availableMembers.value = []
    showAddMemberDialogVisible.value = true
    try {
      const envelope = await get('/friendship/all')
      availableMembers.value = addableFriends(decodeCandidates(envelope.result), members.value)
      logDebug('可添加的成员列表:', availableMembers.value)
    } catch (error) {
      logError('加载可添加的成员列表失败:', error)
      ElMessage.error(translate('groupPanel.candidatesFailed'))
    }
  }

  function toggleCandidate(id: string): void {
    const selected = selectedAddMembers.value
    selectedAddMembers.value = selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id]
  }

  async function confirmAdd(): Promise<void> {
    if (selectedAddMembers.value.length === 0) {
      ElMessage.warning(translate('groupPanel.chooseMembers'))
      return
    }
    const group = openGroup()
    if (group === null) {
      ElMessage.warning(translate('groupPanel.incomplete'))
      return
    }
    const memberIds = [...selectedAddMembers.value]
    logDebug('准备添加群成员:', group.targetId, memberIds)
    isSending.value = true
    try {
      const reply = await post('/group/add', { groupId: group.targetId, memberIds })
      logDebug('添加群成员成功:', reply)
      ElMessage.success(translate('groupPanel.added'))
      showAddMemberDialogVisible.value = false
      selectedAddMembers.value = []
      onAdded(group)
    } catch (error) {
      logError('添加群成员失败:', error)
      ElMessage.error(translate('groupPanel.addFailed'))
    } finally {
      isSending.value = false
    }
  }

  return {
    showAddMemberDialogVisible,
    addMemberSearchKeyword,
    availableMembers,
    selectedAddMembers,
    shownCandidates,
    isSending,
    openAddDialog,
    toggleCandidate,
    confirmAdd,
  }
}
