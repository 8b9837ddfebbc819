// The emoji long press: the emoji goes out at once as a text message of its own, leaving
// the input as it is.
import { ElMessage } from 'element-plus'
import { TextMessage, type Target } from '@/im/lib'
import { symbolToEmoji } from '@/utils/emojiConfig'
import { logError } from '@/utils/log'
import { sendMessageToKit } from './sendToKit'
import { translate } from '@/lang'

export function useEmojiSend(conversation: () => Target | null, closePanel: () => void) {
  async function sendEmojiMessage(emoji: string): Promise<void> {
    const target = conversation()
    if (!target) {
      ElMessage.warning(translate('message.selectConversationFirst'))
      return
    }
    try {
      await sendMessageToKit(target, new TextMessage({ content: symbolToEmoji(emoji) }))
      ElMessage.success(translate('composer.emojiSent'))
      closePanel()
    } catch (error) {
      ElMessage.error(translate('composer.emojiSendFailed'))
      logError('发送表情失败:', error)
    }
  }

  return { sendEmojiMessage }
}
