// The emoji long press: the emoji goes out at once as a text message of its own, leaving
// the input as it is.
import { ElMessage } from 'element-plus'
import { TextMessage, type Target } from '@/im/lib'
import { symbolToEmoji } from '@/utils/emojiConfig'
import { logError } from '@/utils/log'
import { errorText, sendMessageToKit } from './sendToKit'

export function useEmojiSend(conversation: () => Target | null, closePanel: () => void) {
  async function sendEmojiMessage(emoji: string): Promise<void> {
    const target = conversation()
    if (!target) {
      ElMessage.warning('请先选择会话')
      return
    }
    try {
      await sendMessageToKit(target, new TextMessage({ content: symbolToEmoji(emoji) }))
      ElMessage.success('表情发送成功')
      closePanel()
    } catch (error) {
      ElMessage.error(`表情发送失败: ${errorText(error)}`)
      logError('发送表情失败:', error)
    }
  }

  return { sendEmojiMessage }
}
