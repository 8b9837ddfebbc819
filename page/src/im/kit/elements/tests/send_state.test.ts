import { describe, expect, it } from 'vitest'
import type { HistoryItem, SendState } from '../../history_store'
import { sendStateLine } from '../send_state'

function item(state: SendState, progress?: number): HistoryItem {
  return { key: 'c:1', state, progress, displayContent: {}, message: {} as HistoryItem['message'] }
}

describe('the state line of an own message', () => {
  it.each([
    ['sent', item('sent'), null, []],
    ['sending', item('sending'), '发送中…', []],
    ['preparing at 42 %', item('preparing', 0.416), '上传中 42%取消', ['取消']],
    ['failed', item('failed'), '发送失败重新发送', ['重新发送']],
  ])('%s', (_, entry, text, buttons) => {
    const line = sendStateLine(entry)
    expect(line?.textContent ?? null).toBe(text)
    expect([...(line?.querySelectorAll('button') ?? [])].map((b) => b.textContent)).toEqual(buttons)
  })

  it('draws the progress as the bar width', () => {
    const bar = sendStateLine(item('preparing', 0.5))?.querySelector<HTMLElement>('.vk-progress-bar')
    expect(bar?.style.width).toBe('50%')
  })
})
