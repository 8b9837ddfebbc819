// Text of the business side's group notices ("ST:GrpNtf").
import { isRecord } from '../../platform/decode'
import { kitText } from './texts'

function names(data: Record<string, unknown>): string {
  const list = Array.isArray(data.targetUserDisplayNames) ? data.targetUserDisplayNames : data.targetUserIds
  return Array.isArray(list) ? list.filter((n): n is string => typeof n === 'string').join(kitText('nameSeparator')) : ''
}

export function groupNoticeText(content: Record<string, unknown>): string {
  const data = isRecord(content.data) ? content.data : {}
  const operator = typeof data.operatorNickname === 'string' && data.operatorNickname !== '' ? data.operatorNickname : kitText('administrator')
  switch (content.operation) {
    case 'Kicked':
      return kitText('noticeKicked', { operator, names: names(data) })
    case 'Add':
      return kitText('noticeAdded', { operator, names: names(data) })
    case 'Quit':
      return kitText('noticeQuit', { names: names(data) })
    case 'Create':
      return kitText('noticeCreated', { operator })
    default:
      return kitText('notice')
  }
}
