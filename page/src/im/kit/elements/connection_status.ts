// The line that tells the user the IM connection is not up.
import type { ConnectionStatus } from '../../lib'
import { element } from './dom'
import { kitText } from '../texts'

const TEXT_KEYS: Record<ConnectionStatus, string | null> = {
  idle: 'statusIdle',
  connecting: 'statusConnecting',
  connected: null,
  reconnecting: 'statusReconnecting',
  rejected: 'statusRejected',
}

export function createStatusLine(): { node: HTMLElement; update(status: ConnectionStatus): void } {
  const node = element('div', 'vk-status')
  node.setAttribute('role', 'status')
  node.hidden = true
  return {
    node,
    update(status) {
      const key = TEXT_KEYS[status]
      node.textContent = key === null ? '' : kitText(key)
      node.hidden = status === 'connected' || status === 'idle'
      node.classList.toggle('is-rejected', status === 'rejected')
      node.dataset.status = status
    },
  }
}
