// The message list's "引用" entry reaches the composer here: the sender's nickname is
// looked up, then the message goes to the conversation screen.
import { ElMessage } from 'element-plus'
import { onMounted } from 'vue'
import { setReferenceMessageCallback } from '@/custom_menu'
import { getUserProfile } from '@/custom_service'
import type { Message } from '@/im/lib'
import { logError } from '@/utils/log'

export type QuotedMessage = Message & { senderUserName?: string }

export function useQuoteSelection(select: (message: QuotedMessage) => void, focusInput: () => void) {
  async function onQuote(message: Message | null | undefined): Promise<void> {
    if (!message) {
      ElMessage.warning('无法获取消息信息')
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
    ElMessage.success('已选择引用消息')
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
