// The message list's context menu: the kit's items (copy, recall, delete, forward, quote),
// minus those the page disabled, then the page's own items.
import { MessageType, type Message } from '../../lib'
import { CoreEvent } from '../bus'
import { RECALL_PERIOD_MS, type KitCore } from '../core'
import type { HistoryItem } from '../history_store'
import type { ForwardTarget } from '../options'
import { withCustomItems, type CustomMenuItem, type MenuEntry } from './context_menu'
import { kitText } from '../texts'

export const DisabledMessageContextMenu = {
  Forward: 0,
  Delete: 1,
  Recall: 2,
  Reference: 3,
  Copy: 4,
} as const

export type { ForwardTarget }

export interface ForwardProvider {
  callback(message: Message): ForwardTarget[] | null | undefined | Promise<ForwardTarget[] | null | undefined>
}

export interface MessageMenuConfig {
  customMenu: CustomMenuItem<Message>[]
  disableMenu: number[]
  forwardList: ForwardProvider | null
}

const FORWARDABLE = new Set<string>([MessageType.TEXT, MessageType.IMAGE, MessageType.FILE])
const COPYABLE = new Set<string>([MessageType.TEXT, MessageType.REFERENCE])

export function messageMenu(
  item: HistoryItem,
  core: KitCore,
  config: MessageMenuConfig,
  report: (text: string) => void,
  now = Date.now(),
): MenuEntry[] {
  const { message } = item
  const isDisabled = (entry: number) => Array.isArray(config.disableMenu) && config.disableMenu.includes(entry)
  const copy = (): Message => structuredClone(message)
  const entries: MenuEntry[] = []
  const isSent = item.state === 'sent' && !message.isRecalled
  if (!isDisabled(DisabledMessageContextMenu.Copy) && isSent && COPYABLE.has(message.messageType)) {
    const text = typeof item.displayContent.content === 'string' ? item.displayContent.content : ''
    entries.push({
      label: kitText('copy'),
      action: () => void navigator.clipboard?.writeText(text).then(() => report(kitText('copied')), () => report(kitText('copyFailed'))),
    })
  }
  const isOwn = message.messageDirection === 1 && message.senderUserId === core.userId
  if (!isDisabled(DisabledMessageContextMenu.Recall) && isSent && isOwn && now - message.sentTime < RECALL_PERIOD_MS) {
    entries.push({
      label: kitText('recall'),
      action: () => void core.recallMessage(item).then((r) => r.code !== 0 && report(kitText('recallFailed'))),
    })
  }
  // A send still on its way would come back once stored: it can be deleted when it settled.
  if (!isDisabled(DisabledMessageContextMenu.Delete) && item.state !== 'sending' && item.state !== 'preparing') {
    entries.push({
      label: kitText('delete'),
      action: () => void core.deleteMessage(item).then((r) => r.code !== 0 && report(kitText('deleteFailed'))),
    })
  }
  const forwardList = config.forwardList
  if (!isDisabled(DisabledMessageContextMenu.Forward) && isSent && forwardList && FORWARDABLE.has(message.messageType)) {
    entries.push({ label: kitText('forward'), action: () => void forward(item, core, forwardList, report) })
  }
  if (!isDisabled(DisabledMessageContextMenu.Reference) && isSent) {
    entries.push({ label: kitText('quote'), action: () => core.emit(CoreEvent.REFERENCE_MESSAGE, copy()) })
  }
  return withCustomItems(entries, config.customMenu, copy)
}

async function forward(item: HistoryItem, core: KitCore, provider: ForwardProvider, report: (text: string) => void): Promise<void> {
  let targets: unknown
  try {
    targets = await provider.callback(structuredClone(item.message))
  } catch (error) {
    console.error('[kit] forward list failed:', error)
    return
  }
  if (!Array.isArray(targets) || targets.length === 0) return
  const sent = await core.forwardMessage(item, targets as ForwardTarget[])
  report(kitText(sent > 0 ? 'forwarded' : 'forwardFailed'))
}
