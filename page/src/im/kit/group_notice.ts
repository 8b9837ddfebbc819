// Text of the business side's group notices ("ST:GrpNtf").
import { isRecord } from '../../platform/decode'

function names(data: Record<string, unknown>): string {
  const list = Array.isArray(data.targetUserDisplayNames) ? data.targetUserDisplayNames : data.targetUserIds
  return Array.isArray(list) ? list.filter((n): n is string => typeof n === 'string').join('、') : ''
}

export function groupNoticeText(content: Record<string, unknown>): string {
  const data = isRecord(content.data) ? content.data : {}
  const operator = typeof data.operatorNickname === 'string' && data.operatorNickname !== '' ? data.operatorNickname : '管理员'
  switch (content.operation) {
    case 'Kicked':
      return `${operator} 将 ${names(data)} 移出了群聊`
    case 'Add':
      return `${operator} 邀请 ${names(data)} 加入了群聊`
    case 'Quit':
      return `${names(data)} 退出了群聊`
    case 'Create':
      return `${operator} 创建了群聊`
    default:
      return '[群通知]'
  }
}
