import { describe, expect, it, vi } from 'vitest'
import type { BaseMessage, ReferenceMessage, Target } from '@/im/lib'
import { runSend, type SendSnapshot } from '../composer/sendPlan'

vi.mock('element-plus', () => ({ ElMessage: { warning: vi.fn() } }))
vi.spyOn(console, 'debug').mockImplementation(() => {})

const target: Target = { conversationType: 3, targetId: 'g1' }
const image = (name: string) => new File(['x'], name, { type: 'image/png' })
const mention = { type: 2, userIdList: ['u2'], mentionedContent: '' }
const quoted = { messageType: 'RC:TxtMsg', content: { content: 'quoted' }, senderUserId: 'u2', messageUId: 'U1' }

/** Records every step in order; images whose name starts with "bad" fail, like the text "fail". */
function recorder() {
  const log: string[] = []
  const steps = {
    sendImage: vi.fn(async (_: Target, file: File) => {
      // Each image finishes before the next starts.
      log.push(`image ${file.name} start`)
      await Promise.resolve()
      log.push(`image ${file.name} end`)
      return !file.name.startsWith('bad')
    }),
    sendText: vi.fn(async (_: Target, message: BaseMessage) => {
      if (message.content.content === 'fail') throw new Error('offline')
      log.push(`text ${JSON.stringify(message.content)}`)
    }),
    sendQuote: vi.fn((_: Target, body: ReferenceMessage) => void log.push(`quote ${body.content.content} / ${body.content.referMsg.content}`)),
    textFailed: vi.fn(() => void log.push('text failed')),
    mentionSent: vi.fn(() => void log.push('mention dropped')),
  }
  return { log, steps }
}

const snapshot = (fields: Partial<SendSnapshot>): SendSnapshot => ({
  target,
  images: [],
  text: '',
  reference: null,
  mentionedInfo: null,
  ...fields,
})

describe('the send algorithm', () => {
  it.each([
    [
      'two images and text: image, image, then the text',
      snapshot({ images: [image('a.png'), image('b.png')], text: 'hi' }),
      ['image a.png start', 'image a.png end', 'image b.png start', 'image b.png end', 'text {"content":"hi"}'],
      { imagesHandedOver: 2, textSent: true },
    ],
    [
      'a failing image does not stop the next one or the text',
      snapshot({ images: [image('bad.png'), image('b.png')], text: 'hi' }),
      ['image bad.png start', 'image bad.png end', 'image b.png start', 'image b.png end', 'text {"content":"hi"}'],
      { imagesHandedOver: 2, textSent: true },
    ],
    [
      'text with a pending mention carries it, then drops it',
      snapshot({ text: '@Ann hi', mentionedInfo: mention }),
      [`text {"content":"@Ann hi","mentionedInfo":${JSON.stringify(mention)}}`, 'mention dropped'],
      { imagesHandedOver: 0, textSent: true },
    ],
    [
      'a quote sends the quoted reply, without the mention',
      snapshot({ text: 'ok', reference: quoted, mentionedInfo: mention }),
      ['quote ok / quoted'],
      { imagesHandedOver: 0, textSent: true },
    ],
    [
      'a failing text is reported and keeps the mention',
      snapshot({ text: 'fail', mentionedInfo: mention }),
      ['text failed'],
      { imagesHandedOver: 0, textSent: false },
    ],
    ['nothing at all', snapshot({}), [], { imagesHandedOver: 0, textSent: false }],
    [
      'images only',
      snapshot({ images: [image('a.png')] }),
      ['image a.png start', 'image a.png end'],
      { imagesHandedOver: 1, textSent: false },
    ],
  ])('%s', async (_, input, expectedLog, report) => {
    const { log, steps } = recorder()
    expect(await runSend(input, steps)).toEqual(report)
    expect(log).toEqual(expectedLog)
  })
})
