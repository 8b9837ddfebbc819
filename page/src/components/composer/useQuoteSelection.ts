// The message list's quote entry reaches the composer here: the sender's nickname is
// looked up, then the message goes to the conversation screen.
import { ElMessage } from 'element-plus'
import { onMounted } from 'vue'
import { setReferenceMessageCallback } from '@/custom_menu'
import { getUserProfile } from '@/custom_service'
import type { Message } from '@/im/lib'
import { logError } from '@/utils/log'
import { translate } from '@/lang'

export type QuotedMessage = Message & { senderUserName?: string }

export function useQuoteSelection(select: (message: QuotedMessage) => void, focusInput: () => void) {
  async function onQuote(message: Message | null | undefined): Promise<void> {
    if (!message) {
      ElMessage.warning(translate('composer.noMessageInfo'))
      return
    }
    const quoted: QuotedMessage = { ...message }
    if (quoted.senderUserId) {
      try {
        const profile = await getUserProfile(quoted.senderUserId)
        quoted.senderUserName = profile.name || quoted.senderUserId
      } catch (error) {
        logError('获取用户昵称失败:', error)
      }
    }
    select(quoted)
    ElMessage.success(translate('composer.quoteSelected'))
    focusInput()
  }

  onMounted(() => {
    try {
      setReferenceMessageCallback((message) => void onQuote(message))
    } catch (error) {
      console.warn('设置引用消息回调失败:', error)
    }
  })

  return { onQuote }
}
