// The conversation screen's ties to the IM layer: it connects, publishes `curUser` and
// `norvik`, loads the conversation list, follows the kit's bus, configures the two list
// elements, and removes every listener it added when the screen goes away.
import { nextTick, onBeforeUnmount, onMounted, ref, type Ref } from 'vue'
import { useRoute } from 'vue-router'
import '@/custom_globals'
import { conversationCustomMenu, forwardList, messaggeCustomMenu } from '@/custom_menu'
import { CoreEvent, DisabledMessageContextMenu, kitCore, type ConversationListElement, type MessageListElement } from '@/im/kit'
import * as RongIMLib from '@/im/lib'
import type { ConnectionStatus, Conversation, Target } from '@/im/lib'
import { isRecord } from '@/platform/decode'
import { GROUP_NOTICE_EVENT } from '@/will_message'
import { logDebug, logError } from '@/utils/log'
import { connectIm } from './imSignIn'
import { conversationFromQuery } from './routeConversation'
import { useGroupLoading } from './useGroupLoading'

/** The conversation open when the screen was last left, and whose it was. */
let returnTo: { userId: string; target: Target } | null = null

export interface KitScreenElements {
  conversationList: Ref<ConversationListElement | null>
  messageList: Ref<MessageListElement | null>
  onImageTap(detail: Record<string, unknown>): void
  /** The IM service refuses the user and no new token could be had: the user must sign in again. */
  onSignInLost(): void
}

export function useKitScreen({ conversationList, messageList, onImageTap, onSignInLost }: KitScreenElements) {
  const route = useRoute()
  const conversation = ref<Conversation | null>(null)
  const currentUserId = ref<string | undefined>()
  const group = useGroupLoading(conversation, currentUserId)
  let isMounted = false
  /** Signed in to IM at least once on this screen; set while the screen connects again. */
  let isConnected = false
  let isReconnecting = false
  let stopFollowingStatus: (() => void) | null = null

  function onSwitchConversation(payload: unknown): void {
    const next = isRecord(payload) ? (payload as unknown as Conversation) : null
    logDebug('切换会话:', payload, next?.conversationType, next?.targetId)
    if (next === null) return
    conversation.value = next
    group.clearGroup()
    group.loadGroup(next)
  }

  function onGroupChange(): void {
    conversation.value = null
    group.clearGroup()
  }

  function onGroupMuteChanged(payload: unknown): void {
    logDebug('收到禁言状态变更事件:', payload)
    const open = conversation.value
    if (open && isRecord(payload) && payload.targetId === open.targetId) {
      logDebug('当前群收到禁言状态变更，重新查询群信息:', payload)
      group.loadGroup(open)
    }
  }

  /** A live add, kick or quit in the open group reloads it, unless the notice takes this user out. */
  function onGroupNotice(payload: unknown): void {
    const open = conversation.value
    if (!open || !isRecord(payload) || payload.targetId !== open.targetId || payload.conversationType !== open.conversationType) return
    const named = Array.isArray(payload.targetUserIds) && payload.targetUserIds.includes(currentUserId.value)
    if (named && (payload.operation === 'Kicked' || payload.operation === 'Quit')) return
    group.loadGroup(open)
  }

  /** The user left the open group: nothing is open any more. */
  function closeGroupConversation(): void {
    conversation.value = null
    group.clearGroup()
  }

  const onTapConversation = () => {}
  const onDeleteConversation = () => logDebug('处理删除会话后的操作')
  const onTapMessage = (event: Event) => {
    logDebug('点击消息:', event)
    const detail = (event as CustomEvent<unknown>).detail
    if (isRecord(detail) && detail.type === 'image') onImageTap(detail)
  }

  function bind(): void {
    kitCore.on('group_change', onGroupChange)
    conversationList.value?.addEventListener('tapConversation', onTapConversation)
    conversationList.value?.addEventListener('deleteConversation', onDeleteConversation)
    if (conversationList.value) conversationList.value.customMenu = conversationCustomMenu
    messageList.value?.addEventListener('tapMessage', onTapMessage)
    if (messageList.value) {
      messageList.value.disableMenu = [DisabledMessageContextMenu.Reference]
      messageList.value.customMenu = messaggeCustomMenu
      messageList.value.forwardList = forwardList
    }
    kitCore.on(CoreEvent.SWITCH_CONVERSATION, onSwitchConversation)
    kitCore.on('group_mute_changed', onGroupMuteChanged)
    kitCore.on(GROUP_NOTICE_EVENT, onGroupNotice)
  }

  /** The conversation named by the route, else the one open when the user left the screen. */
  async function openFromRoute(): Promise<void> {
    const target = conversationFromQuery(route.query)
    if (target === null) {
      if (returnTo !== null && returnTo.userId === currentUserId.value) await kitCore.selectConversation(returnTo.target)
      return
    }
    logDebug('从外部跳转，自动选择会话:', route.query)
    const reply = await RongIMLib.getConversation(target)
    if (reply.code === 0 && reply.data) kitCore.emit(CoreEvent.SWITCH_CONVERSATION, reply.data)
    else logError('打开会话失败:', reply.code, reply.msg)
  }

  /** The service refused a session that worked (the token was revoked meanwhile): sign in afresh. */
  async function onStatus(status: ConnectionStatus): Promise<void> {
    if (status !== 'rejected' || !isConnected || isReconnecting) return
    isReconnecting = true
    const signIn = await connectIm()
    isReconnecting = false
    isConnected = signIn.kind === 'connected'
    if (isMounted && signIn.kind === 'signInAgain') onSignInLost()
  }

  onMounted(async () => {
    isMounted = true
    // Listeners go on first, so that nothing the connect brings is missed.
    bind()
    const signIn = await connectIm()
    if (!isMounted) return
    if (signIn.kind === 'signInAgain') {
      onSignInLost()
      return
    }
    if (signIn.kind === 'connected') {
      window.curUser = signIn.userId
      currentUserId.value = signIn.userId
      isConnected = true
    }
    stopFollowingStatus = kitCore.changes.on('status', (status) => void onStatus(status))
    window.norvik = kitCore
    kitCore.emit(CoreEvent.CONVERSATION, true)
    await nextTick()
    await openFromRoute()
  })

  onBeforeUnmount(() => {
    isMounted = false
    stopFollowingStatus?.()
    const open = conversation.value
    returnTo = open && currentUserId.value ? { userId: currentUserId.value, target: { conversationType: open.conversationType, targetId: open.targetId } } : null
    kitCore.off('group_change', onGroupChange)
    kitCore.off(CoreEvent.SWITCH_CONVERSATION, onSwitchConversation)
    kitCore.off('group_mute_changed', onGroupMuteChanged)
    kitCore.off(GROUP_NOTICE_EVENT, onGroupNotice)
    conversationList.value?.removeEventListener('tapConversation', onTapConversation)
    conversationList.value?.removeEventListener('deleteConversation', onDeleteConversation)
    messageList.value?.removeEventListener('tapMessage', onTapMessage)
  })

  return { conversation, currentUserId, closeGroupConversation, ...group }
}
