// The line under an own message that is not sent yet: the upload's progress with a
// cancel, "sending", or the failure with a resend. The list acts on the two buttons.
import type { HistoryItem } from '../history_store'
import { element } from './dom'
import { kitText } from '../texts'

export const RESEND_CLASS = 'vk-resend'
export const CANCEL_CLASS = 'vk-cancel'

function button(className: string, label: string): HTMLButtonElement {
  const node = element('button', className, label)
  node.type = 'button'
  return node
}

/** Null for a sent message. */
export function sendStateLine(item: HistoryItem): HTMLElement | null {
  switch (item.state) {
    case 'sent':
      return null
    case 'sending':
      return element('div', 'vk-msg-state', kitText('sending'))
    case 'preparing': {
      const percent = Math.round((item.progress ?? 0) * 100)
      const line = element('div', 'vk-msg-state is-preparing')
      const track = element('div', 'vk-progress')
      const bar = element('div', 'vk-progress-bar')
      bar.style.width = `${percent}%`
      track.append(bar)
      track.setAttribute('role', 'progressbar')
      track.setAttribute('aria-valuenow', String(percent))
      line.append(track, element('span', 'vk-progress-text', kitText('uploading', { percent })), button(CANCEL_CLASS, kitText('cancel')))
      return line
    }
    case 'failed': {
      const line = element('div', 'vk-msg-state is-failed')
      line.append(element('span', 'vk-failed-mark', kitText('sendFailed')), button(RESEND_CLASS, kitText('resend')))
      return line
    }
  }
}
