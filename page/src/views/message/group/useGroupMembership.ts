// Kicking a member and quitting the group, each after a confirmation. Both act on the group
// that was open when the user asked, whatever opens meanwhile.
import { ElMessage } from 'element-plus'
import { CoreEvent, kitCore } from '@/im/kit'
import { ConversationType, type Target } from '@/im/lib'
import { logDebug, logError } from '@/utils/log'
import { confirmInBox } from '@/utils/lazyFeedback'
import { post } from '@/utils/request'
import { memberDisplayName, type GroupInfo, type GroupMember } from './groupRecords'
import { translate } from '@/lang'

export interface MembershipHooks {
  openGroup(): Target | null
  groupInfo(): GroupInfo
  onKicked(group: Target): void
  onLeft(group: Target): void
}

/** True when the user confirmed; a cancelled or closed box is no error. */
async function confirmed(text: string, title: string): Promise<boolean> {
  try {
    await confirmInBox(text, title, { confirmButtonText: translate('groupPanel.confirm'), cancelButtonText: translate('common.cancel'), type: 'warning' })
    return true
  } catch {
    return false
  }
}

export function useGroupMembership(hooks: MembershipHooks) {
  async function kick(member: GroupMember | null): Promise<void> {
    const group = hooks.openGroup()
    if (member === null || group === null) {
      ElMessage.warning(translate('groupPanel.incomplete'))
      return
    }
    const name = memberDisplayName(member)
    if (!(await confirmed(translate('groupPanel.kickConfirm', { name }), translate('groupPanel.notice')))) return
    const memberIds = [member.user.id]
    logDebug('准备踢出群成员:', group.targetId, memberIds, name, group)
    try {
      const reply = await post('/group/kick', { groupId: group.targetId, memberIds })
      logDebug('踢出群成员成功:', reply)
      ElMessage.success(translate('groupPanel.kicked', { name }))
      hooks.onKicked(group)
    } catch (error) {
      logError('踢出群成员失败:', error)
      ElMessage.error(translate('groupPanel.kickFailed'))
    }
  }

  async function quit(): Promise<void> {
    const group = hooks.openGroup()
    const info = hooks.groupInfo()
    if (group === null || Object.keys(info).length === 0) {
      ElMessage.warning(translate('groupPanel.incomplete'))
      return
    }
    const name = info.name || translate('groupPanel.thisGroup')
    if (!(await confirmed(translate('groupPanel.quitConfirm', { name }), translate('groupPanel.quit')))) return
    logDebug('准备退出群聊:', group.targetId, name)
    try {
      const reply = await post('/group/quit', { groupId: group.targetId })
      logDebug('退出群聊成功:', reply)
      ElMessage.success(translate('groupPanel.quitDone'))
      hooks.onLeft(group)
      void kitCore.removeConversation({ conversationType: ConversationType.GROUP, targetId: group.targetId })
      kitCore.emit(CoreEvent.CONVERSATION, true)
    } catch (error) {
      logError('退出群聊失败:', error)
      ElMessage.error(translate('groupPanel.quitFailed'))
    }
  }

  return { kick, quit }
}
