// The line that tells the user the IM connection is not up.
import type { ConnectionStatus } from '../../lib'
import { element } from './dom'

const TEXTS: Record<ConnectionStatus, string> = {
  idle: '未连接',
  connecting: '正在连接…',
  connected: '',
  reconnecting: '连接已断开，正在重新连接…',
  rejected: '登录已失效，请重新登录',
}

export function createStatusLine(): { node: HTMLElement; update(status: ConnectionStatus): void } {
  const node = element('div', 'vk-status')
  node.setAttribute('role', 'status')
  node.hidden = true
  return {
    node,
    update(status) {
      node.textContent = TEXTS[status]
      node.hidden = status === 'connected' || status === 'idle'
      node.classList.toggle('is-rejected', status === 'rejected')
      node.dataset.status = status
    },
  }
}
