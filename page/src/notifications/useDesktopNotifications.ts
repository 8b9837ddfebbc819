// Desktop notifications while the user is signed in: a message from someone else that the
// user is not looking at is shown on the desktop; a click opens its conversation; reading
// the conversation withdraws it. Signing out withdraws them all.
import { onBeforeUnmount, onMounted } from 'vue'
import { useI18n } from 'vue-i18n'
import { useRoute, useRouter } from 'vue-router'
import { kitCore, mentionsUser } from '@/im/kit'
import type { Message, Target } from '@/im/lib'
import { notify, onNotificationActivated, withdrawNotification } from '@/platform/desktop'
import { getUserId } from '@/utils/auth'
import { logDebug } from '@/utils/log'
import { notificationFor, targetOfTag } from './content'
import { shouldNotify } from './decision'
import { namesOf } from './names'
import { loadNotificationSettings } from './settings'

const MESSAGES_PATH = '/Main/Message'

function isOpen(target: Target): boolean {
  const open = kitCore.currentConversation
  return open !== null && open.conversationType === target.conversationType && open.targetId === target.targetId
}

export function useDesktopNotifications(): void {
  const { t } = useI18n()
  const route = useRoute()
  const router = useRouter()
  /** Tags of the notifications on the desktop now. */
  const shown = new Set<string>()
  const unsubscribers: (() => void)[] = []
  let isActive = false

  async function onReceived(message: Message): Promise<void> {
    // The user is reading it: nothing to decide, and no stored setting to read on every message.
    if (kitCore.isBeingRead(message)) return
    const userId = getUserId()
    if (!message.isCounted || userId === undefined || !kitCore.isListed(message)) return
    const settings = loadNotificationSettings(userId)
    const mentions = mentionsUser(message, kitCore.userId)
    const context = {
      isEnabled: settings.isEnabled,
      isWindowFocused: kitCore.isAttending,
      isConversationOpen: isOpen(message),
      isDoNotDisturb: kitCore.conversations.get(message)?.isDoNotDisturb === true,
      mentionsUser: mentions,
    }
    if (!shouldNotify(context)) return
    const names = await namesOf(message)
    // Signed out, or the user opened it, while the names were on their way.
    if (!isActive || kitCore.isBeingRead(message)) return
    const preview = settings.showPreview ? kitCore.messagePreview(message) : null
    const notification = notificationFor(
      { message, ...names, preview, mentionsUser: mentions },
      { hiddenPreview: t('notifications.hiddenPreview'), mentioned: t('notifications.mentioned') },
    )
    logDebug('桌面通知:', notification.tag)
    notify(notification)
    shown.add(notification.tag)
  }

  /** Withdraws what the user has read: by looking at it here, or elsewhere (nothing unread left). */
  function withdrawRead(): void {
    for (const tag of shown) {
      const target = targetOfTag(tag)
      const conversation = target === null ? undefined : kitCore.conversations.get(target)
      const isRead = !target || !conversation || kitCore.isBeingRead(target) || conversation.unreadMessageCount === 0
      if (!isRead) continue
      withdrawNotification(tag)
      shown.delete(tag)
    }
  }

  async function openFromNotification(tag: string): Promise<void> {
    const target = targetOfTag(tag)
    if (target === null) return
    logDebug('从通知打开会话:', tag)
    if (route.path === MESSAGES_PATH) await kitCore.selectConversation(target)
    else
      await router.push({
        path: MESSAGES_PATH,
        query: { from: 'notification', conversationType: String(target.conversationType), targetId: target.targetId },
      })
  }

  onMounted(() => {
    isActive = true
    unsubscribers.push(
      kitCore.changes.on('received', (message) => void onReceived(message)),
      kitCore.changes.on('conversations', withdrawRead),
      kitCore.changes.on('open', withdrawRead),
      onNotificationActivated((tag) => void openFromNotification(tag)),
    )
    window.addEventListener('focus', withdrawRead)
    unsubscribers.push(() => window.removeEventListener('focus', withdrawRead))
  })

  onBeforeUnmount(() => {
    isActive = false
    for (const unsubscribe of unsubscribers.splice(0)) unsubscribe()
    for (const tag of shown) withdrawNotification(tag)
    shown.clear()
  })
}
