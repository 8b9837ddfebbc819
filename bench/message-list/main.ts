// Opens a 10,000-message conversation two ways, the kit's virtualised list and a list that
// draws every message, and reports time to first paint, DOM size and scroll cost.
import type { HistoryItem } from '../../page/src/im/kit/history_store'
import { renderMessage, type MessageViewContext } from '../../page/src/im/kit/elements/message_view'
import { installStyles } from '../../page/src/im/kit/elements/styles'
import { VirtualList } from '../../page/src/im/kit/elements/virtual_list'

const COUNT = 10_000
const SCROLL_STEPS = 60
/** About one turn of a mouse wheel. */
const SCROLL_STEP_PX = 240

function history(): HistoryItem[] {
  const words = ['周会', 'release', '文件已上传', 'ok 👍', 'let us meet at ten', '好的，收到', 'the build is green again']
  return Array.from({ length: COUNT }, (_, i) => {
    const text = Array.from({ length: 1 + (i % 9) }, (_, j) => words[(i + j) % words.length]).join(' ')
    const isFile = i % 25 === 0
    return {
      key: `m${i}`,
      state: 'sent',
      displayContent: isFile ? { name: `report-${i}.pdf`, size: 1000 + i, fileUrl: 'http://127.0.0.1/f' } : { content: text },
      message: {
        messageUId: `m${i}`,
        messageId: i + 1,
        clientId: null,
        conversationType: 3,
        targetId: 'g1',
        senderUserId: `u${i % 5}`,
        messageType: isFile ? 'RC:FileMsg' : 'RC:TxtMsg',
        content: {},
        sentTime: 1_700_000_000_000 + i * 1000,
        messageDirection: i % 5 === 0 ? 1 : 2,
        isPersisted: true,
        isCounted: true,
        isRecalled: false,
      },
    }
  })
}

const context: MessageViewContext = {
  userId: 'u0',
  sender: (m) => ({ name: `member ${m.senderUserId}`, portraitUri: '' }),
  customMessage: {},
}

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve))

async function paint(): Promise<void> {
  await frame()
  await frame()
}

/** Mean time of a frame while nothing changes: the pace the engine gives frames here. */
async function idleFrameMs(): Promise<number> {
  const start = performance.now()
  for (let i = 0; i < 20; i += 1) await frame()
  return (performance.now() - start) / 20
}

/** Scrolls up wheel step by wheel step; each step's time runs until its frame has been laid out. */
async function scrollCost(viewport: HTMLElement): Promise<{ meanMs: number; maxMs: number }> {
  viewport.scrollTop = viewport.scrollHeight
  await paint()
  const times: number[] = []
  for (let i = 0; i < SCROLL_STEPS; i += 1) {
    const start = performance.now()
    viewport.scrollTop -= SCROLL_STEP_PX
    viewport.dispatchEvent(new Event('scroll'))
    await frame()
    // Force the layout the frame needs, so that its cost is counted here.
    void viewport.scrollHeight
    times.push(performance.now() - start)
  }
  return { meanMs: times.reduce((a, b) => a + b, 0) / times.length, maxMs: Math.max(...times) }
}

async function run(variant: string): Promise<Record<string, unknown>> {
  installStyles()
  const host = document.getElementById('host') as HTMLElement
  const items = history()
  const start = performance.now()
  let viewport: HTMLElement
  if (variant === 'virtual') {
    const list = new VirtualList<HistoryItem>({ keyOf: (item) => item.key, render: (item) => renderMessage(item, context) }, () => {})
    host.append(list.viewport)
    list.setItems(items, true)
    viewport = list.viewport
  } else {
    viewport = document.createElement('div')
    viewport.className = 'vk-msg-scroll'
    viewport.append(...items.map((item) => renderMessage(item, context)))
    host.append(viewport)
    viewport.scrollTop = viewport.scrollHeight
  }
  await paint()
  const firstPaintMs = performance.now() - start
  const domNodes = document.getElementsByTagName('*').length
  const idleMs = await idleFrameMs()
  const scroll = await scrollCost(viewport)
  return { variant, messages: COUNT, firstPaintMs, domNodes, idleFrameMs: idleMs, scrollMeanMs: scroll.meanMs, scrollMaxMs: scroll.maxMs }
}

const variant = new URLSearchParams(location.search).get('variant') ?? 'virtual'
;(window as unknown as { benchResult: Promise<Record<string, unknown>> }).benchResult = run(variant)
