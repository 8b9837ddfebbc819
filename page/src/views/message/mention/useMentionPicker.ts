// The mention picker's state and steps: open on the composer's request in a group, search,
// tick members (or everyone, for the owner), and hand the composer the text and the record.
import { ElMessage } from 'element-plus'
import { computed, ref } from 'vue'
import { useListNavigation } from '@/composables/useListNavigation'
import { logError } from '@/utils/log'
import type { GroupMember } from '../group/groupRecords'
import { mentionEveryone, mentionMembers, searchMembers, toggleSelection, type Mention, type MentionComposer } from './mention'
import { translate } from '@/lang'

export interface MentionPickerSources {
  isGroup(): boolean
  /** The group's owner may mention everyone. */
  isMaster(): boolean
  members(): GroupMember[]
  composer(): MentionComposer | null
}

export function useMentionPicker(sources: MentionPickerSources) {
  const showMentionDialog = ref(false)
  const memberSearchKeyword = ref('')
  const selectedMembers = ref<string[]>([])
  const mentionAll = ref(false)
  const filteredMembers = computed(() => (showMentionDialog.value ? searchMembers(sources.members(), memberSearchKeyword.value) : []))
  /** Keyboard rows: the everyone entry (for the owner) and then the members shown. */
  const rowCount = () => filteredMembers.value.length + (sources.isMaster() ? 1 : 0)
  const { activeIndex, move } = useListNavigation(rowCount)

  function open(): void {
    if (!sources.isGroup()) {
      ElMessage.warning(translate('mention.groupsOnly'))
      return
    }
    // The composer may ask twice for one '@' (key and input); the second finds it open.
    if (showMentionDialog.value) return
    showMentionDialog.value = true
  }

  function close(): void {
    showMentionDialog.value = false
    memberSearchKeyword.value = ''
    selectedMembers.value = []
    mentionAll.value = false
    activeIndex.value = -1
  }

  function toggleMember(id: string): void {
    selectedMembers.value = toggleSelection(selectedMembers.value, id)
    mentionAll.value = false
  }

  function insert(mention: Mention, isEveryone: boolean): void {
    const composer = sources.composer()
    if (composer === null) {
      logError('插入@失败: 没有输入框')
      return
    }
    const replaceAtSymbol = composer.mentionAtPosition > 0
    composer.insertTextAtCursor(mention.text, replaceAtSymbol)
    composer.setMentionedInfo(mention.info)
    const key = isEveryone ? (replaceAtSymbol ? 'replacedEveryone' : 'addedEveryone') : replaceAtSymbol ? 'replacedMembers' : 'addedMembers'
    ElMessage.success(translate(`mention.${key}`))
  }

  function confirm(): void {
    const mention = mentionAll.value ? mentionEveryone() : mentionMembers(selectedMembers.value, sources.members())
    if (mention !== null) insert(mention, mentionAll.value)
    close()
  }

  function chooseEveryone(): void {
    mentionAll.value = true
    selectedMembers.value = []
    confirm()
  }

  /** The member row under the keyboard, or 'everyone', or null. */
  const activeRow = computed<GroupMember | 'everyone' | null>(() => {
    const index = activeIndex.value - (sources.isMaster() ? 1 : 0)
    if (activeIndex.value < 0) return null
    return index < 0 ? 'everyone' : (filteredMembers.value[index] ?? null)
  })

  /** Up and Down move, Enter ticks the row under the keyboard or confirms, Escape closes. */
  function onKeydown(event: KeyboardEvent): void {
    if (move(event)) {
      event.preventDefault()
      return
    }
    if (event.key === 'Escape') {
      event.preventDefault()
      close()
      return
    }
    if (event.key !== 'Enter' || event.isComposing) return
    event.preventDefault()
    const row = activeRow.value
    if (row === 'everyone') chooseEveryone()
    else if (row !== null && !selectedMembers.value.includes(row.user.id)) toggleMember(row.user.id)
    else if (selectedMembers.value.length > 0) confirm()
  }

  const search = (text: string) => {
    memberSearchKeyword.value = text
    activeIndex.value = -1
  }

  return {
    showMentionDialog,
    memberSearchKeyword,
    filteredMembers,
    selectedMembers,
    mentionAll,
    activeIndex,
    activeRow,
    open,
    close,
    toggleMember,
    chooseEveryone,
    confirm,
    onKeydown,
    search,
  }
}
