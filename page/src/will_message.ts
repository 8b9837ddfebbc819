// The display hooks handed to the kit core: they see a message's content before it is
// sent, drawn, or previewed in the conversation list. They also carry the reaction to a
// group kick notice that names the signed-in user.
import { ElMessage } from 'element-plus'
import './custom_globals'
import { CoreEvent, kitCore, type CustomDisplayMessage, type DisplayOrigin } from '@/im/kit'
import { MessageType } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { logDebug, logError } from '@/utils/log'
import { translate } from '@/lang'

export const GROUP_NOTICE_TYPE = 'ST:GrpNtf'
export const KICK_REACTION_DELAY_MS = 1000
/** Bus event of a group notice new to this client: `{ conversationType, targetId, operation, targetUserIds }`. */
export const GROUP_NOTICE_EVENT = 'group_notice'
const ENCRYPTED_MARK = '加密发送'

type Content = Record<string, unknown>

/** Drops the first "加密发送" from a text message's text. */
function withoutEncryptedMark(content: Content, messageType: string): Content {
  if (messageType === MessageType.TEXT && typeof content.content === 'string') {
    content.content = content.content.replace(ENCRYPTED_MARK, '')
  }
  return content
}

function removeKickedGroup(conversationType: number, targetId: string, operator: string): void {
  void kitCore.removeConversation({ conversationType, targetId })
  kitCore.emit(CoreEvent.CONVERSATION, true)
  kitCore.emit('group_change')
  ElMessage.warning(translate('conversation.kickedBy', { operator }))
}

/**
 * Reacts to a kick notice naming the signed-in user. Only a notice the service sent itself
 * acts (any member can send a message of the notice's type), and only one new to this
 * client: one drawn again from the history must not remove a group the user has since rejoined.
 */
function reactToKick(content: Content, conversationType: number, targetId: string, origin: DisplayOrigin, isSystemMessage: boolean): void {
  try {
    if (content.operation !== 'Kicked' || !isRecord(content.data)) return
    const { operatorNickname, targetUserIds, targetUserDisplayNames } = content.data
    logDebug('收到踢出群成员指令:', content.operation, operatorNickname, targetUserIds, targetUserDisplayNames, conversationType, targetId)
    if (!Array.isArray(targetUserIds) || window.curUser === undefined || !targetUserIds.includes(window.curUser)) return
    if (origin !== 'live') return
    if (!isSystemMessage) {
      logError('忽略非系统发送的踢出通知:', conversationType, targetId)
      return
    }
    logDebug('当前用户被踢出群聊，准备删除会话')
    const operator = typeof operatorNickname === 'string' && operatorNickname !== '' ? operatorNickname : translate('conversation.administrator')
    setTimeout(() => removeKickedGroup(conversationType, targetId, operator), KICK_REACTION_DELAY_MS)
  } catch (error) {
    logError('解析踢出群成员指令失败:', error)
  }
}

/** Tells the page that a group's membership changed, so that an open panel follows it. */
function announceGroupNotice(content: Content, conversationType: number, targetId: string): void {
  const targetUserIds = isRecord(content.data) && Array.isArray(content.data.targetUserIds) ? content.data.targetUserIds : []
  kitCore.emit(GROUP_NOTICE_EVENT, { conversationType, targetId, operation: content.operation, targetUserIds })
}

export function willSendMessage(content: Content, conversationType: number, targetId: string, messageType: string): Content {
  logDebug('消息发送前回调：', content, conversationType, targetId, messageType)
  return content
}

export function willDisplayMessages(
  content: Content,
  conversationType: number,
  targetId: string,
  messageType: string,
  origin: DisplayOrigin = 'live',
  isSystemMessage = false,
): Content {
  logDebug('消息接收前回调:', content, conversationType, targetId, messageType)
  if (messageType === GROUP_NOTICE_TYPE) {
    reactToKick(content, conversationType, targetId, origin, isSystemMessage)
    // Only the service's own notices: a member can send a message of this type too.
    if (origin === 'live' && isSystemMessage) announceGroupNotice(content, conversationType, targetId)
  }
  return withoutEncryptedMark(content, messageType)
}

export function willDisplayConversationMessage(
  content: Content,
  conversationType: number,
  targetId: string,
  messageType: string,
): Content {
  logDebug('会话 lastmessage 展示前回调:', content, conversationType, targetId, messageType)
  return withoutEncryptedMark(content, messageType)
}

export const customDisplayMessage: CustomDisplayMessage = {
  willSendMessage,
  willDisplayMessages,
  willDisplayConversationMessage,
}
