// Kicking a member and quitting the group, each after a confirmation. Both act on the group
// that was open when the user asked, whatever opens meanwhile.
import { ElMessage, ElMessageBox } from 'element-plus'
import { CoreEvent, kitCore } from '@/im/kit'
import { ConversationType, type Target } from '@/im/lib'
import { logDebug, logError } from '@/utils/log'
import { post } from '@/utils/request'
import { memberDisplayName, type GroupInfo, type GroupMember } from './groupRecords'

export interface MembershipHooks {
  openGroup(): Target | null
  groupInfo(): GroupInfo
  onKicked(group: Target): void
  onLeft(group: Target): void
}

/** True when the user confirmed; a cancelled or closed box is no error. */
async function confirmed(text: string, title: string): Promise<boolean> {
  try {
    await ElMessageBox.confirm(text, title, { confirmButtonText: '确定', cancelButtonText: '取消', type: 'warning' })
    return true
  } catch {
    return false
  }
}

export function useGroupMembership(hooks: MembershipHooks) {
  async function kick(member: GroupMember | null): Promise<void> {
    const group = hooks.openGroup()
    if (member === null || group === null) {
      ElMessage.warning('参数不完整')
      return
    }
    const name = memberDisplayName(member)
    if (!(await confirmed(`确定要踢出 ${name} 吗？`, '提示'))) return
    const memberIds = [member.user.id]
    logDebug('准备踢出群成员:', group.targetId, memberIds, name, group)
    try {
      const reply = await post('/group/kick', { groupId: group.targetId, memberIds })
      logDebug('踢出群成员成功:', reply)
      ElMessage.success(`已踢出 ${name}`)
      hooks.onKicked(group)
    } catch (error) {
      logError('踢出群成员失败:', error)
      ElMessage.error('踢出群成员失败')
    }
  }

  async function quit(): Promise<void> {
    const group = hooks.openGroup()
    const info = hooks.groupInfo()
    if (group === null || Object.keys(info).length === 0) {
      ElMessage.warning('参数不完整')
      return
    }
    const name = info.name || '该群'
    if (!(await confirmed(`确定要退出 ${name} 吗？`, '退出群聊'))) return
    logDebug('准备退出群聊:', group.targetId, name)
    try {
      const reply = await post('/group/quit', { groupId: group.targetId })
      logDebug('退出群聊成功:', reply)
      ElMessage.success('已退出群聊')
      hooks.onLeft(group)
      void kitCore.removeConversation({ conversationType: ConversationType.GROUP, targetId: group.targetId })
      kitCore.emit(CoreEvent.CONVERSATION, true)
    } catch (error) {
      logError('退出群聊失败:', error)
      ElMessage.error('退出群聊失败')
    }
  }

  return { kick, quit }
}
