// The composer's send: it takes what the input holds at once (so the input is free for
// the next message), and runs sends one after another, so that a second Enter during
// uploads never sends anything twice and messages keep their order.
import { ElMessage } from 'element-plus'
import type { Ref } from 'vue'
import type { MentionedInfo, Target } from '@/im/lib'
import { logDebug, logError } from '@/utils/log'
import type { QuotableMessage } from '@/utils/messageHandler'
import { sendImageFile } from './mediaSending'
import { runSend, type SendSnapshot } from './sendPlan'
import { sendMessageToKit } from './sendToKit'
import type { usePendingInput } from './usePendingInput'
import { translate } from '@/lang'

export interface ComposerSendSources {
  conversation(): Target | null
  isLocked(): boolean
  referenceMessage(): QuotableMessage | null
  input: ReturnType<typeof usePendingInput>
  mentionedInfo: Ref<MentionedInfo | null>
  clearReference(): void
}

export function useComposerSend(sources: ComposerSendSources) {
  let queue: Promise<unknown> = Promise.resolve()

  function takeSnapshot(target: Target): SendSnapshot {
    return {
      target: { conversationType: target.conversationType, targetId: target.targetId },
      images: sources.input.presentImages().map((image) => image.file),
      text: sources.input.messageContent.value.trim(),
      reference: sources.referenceMessage(),
      mentionedInfo: sources.mentionedInfo.value,
    }
  }

  async function run(snapshot: SendSnapshot): Promise<void> {
    try {
      await runSend(snapshot, {
        sendImage: (target, file) => sendImageFile(target, file),
        sendText: (target, message) => sendMessageToKit(target, message),
        sendQuote: (target, body) => void sendMessageToKit(target, body).catch(() => {}),
        textFailed: (error) => {
          ElMessage.error(translate('composer.textSendFailed'))
          logError('发送文字失败:', error)
        },
        // A newer mention set meanwhile belongs to the next message.
        mentionSent: (info) => {
          if (sources.mentionedInfo.value === info) sources.mentionedInfo.value = null
        },
      })
    } catch (error) {
      ElMessage.error(translate('composer.sendFailed'))
      logError('发送消息失败:', error)
    }
  }

  /** The send algorithm; resolves when this send (and any before it) has finished. */
  function sendMessage(): Promise<void> {
    const target = sources.conversation()
    if (!target || sources.isLocked()) return queue.then(() => {})
    const snapshot = takeSnapshot(target)
    sources.input.clear()
    if (snapshot.images.length === 0 && snapshot.text === '') {
      ElMessage.warning(translate('composer.nothingToSend'))
      return queue.then(() => {})
    }
    if (snapshot.reference && snapshot.text !== '') sources.clearReference()
    logDebug('发送:', { images: snapshot.images.length, textLength: snapshot.text.length })
    const done = queue.then(() => run(snapshot))
    queue = done
    return done
  }

  return { sendMessage }
}
