import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { KitCore, PrepareMessage } from '@/im/kit'
import type { BaseMessage } from '@/im/lib'
import { reply } from '@/testing/fakeNative'
import { sendFile, sendImageFile } from '../composer/mediaSending'
import { generateThumbnail } from '../composer/thumbnail'

vi.mock('element-plus', () => ({ ElMessage: { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() } }))
vi.mock('../composer/thumbnail', () => ({ generateThumbnail: vi.fn(async () => 'VEhVTUI=') }))

const target = { conversationType: 1, targetId: 'u2' }
const url = 'http://127.0.0.1:8000/file/1/a'
let sent: BaseMessage[]
let placeholders: BaseMessage[]

function toasts(): string[] {
  const calls = ['success', 'info', 'warning', 'error'].flatMap((kind) =>
    vi.mocked(ElMessage[kind as 'success']).mock.invocationCallOrder.map((order, index) => {
      const argument = vi.mocked(ElMessage[kind as 'success']).mock.calls[index][0] as unknown
      return { order, text: typeof argument === 'string' ? argument : (argument as { message: string }).message }
    }),
  )
  return calls.sort((a, b) => a.order - b.order).map((call) => call.text)
}

beforeEach(() => {
  vi.clearAllMocks()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  sent = []
  placeholders = []
  window.norvik = {
    sendPreparedMessage: vi.fn(async (_target: unknown, placeholder: BaseMessage, prepare: PrepareMessage) => {
      placeholders.push(placeholder)
      const message = await prepare(() => {}, new AbortController().signal)
      if (message === null) return { code: 30101, msg: 'not prepared' }
      sent.push(message)
      return { code: 0, msg: '' }
    }),
  } as unknown as KitCore
})

afterEach(() => {
  window.norvik = undefined
  delete window.__velmora
})

function serveUpload(answer: unknown) {
  window.__velmora = { invoke: vi.fn(async () => answer) }
}

describe('sending one image or one file', () => {
  it.each([
    [
      'an image that uploads',
      'image',
      reply({ success: true, url }),
      [{ messageType: 'RC:ImgMsg', content: { content: 'VEhVTUI=', imageUri: url, thumWidth: 240, thumHeight: 240 } }],
      ['正在处理图片...', '图片上传成功', '图片发送成功'],
    ],
    ['an image the server refuses', 'image', reply({ success: false, message: '太大' }), [], ['正在处理图片...', '图片上传失败']],
    [
      'a file that uploads',
      'file',
      reply({ success: true, url }),
      [{ messageType: 'RC:FileMsg', content: expect.objectContaining({ name: 'a.txt', size: 2, type: 'text/plain', fileUrl: url }) }],
      ['图片上传成功', '文件发送成功'],
    ],
    ['a file whose upload fails', 'file', reply(null, { success: false, error: '网络请求失败', details: 'Failed to connect to 127.0.0.1 port 8000' }), [], ['文件发送失败']],
    ['a cancelled upload', 'file', reply(null, { success: false, error: '请求已取消' }), [], ['已取消上传']],
  ])('%s', async (_, kind, answer, messages, shown) => {
    serveUpload(answer)
    const file = new File(['hi'], kind === 'image' ? 'a.png' : 'a.txt', { type: kind === 'image' ? 'image/png' : 'text/plain' })
    const handedOver = await (kind === 'image' ? sendImageFile(target, file) : sendFile(target, file))
    expect(sent.map(({ messageType, content }) => ({ messageType, content }))).toEqual(messages)
    expect(handedOver).toBe(messages.length === 1)
    expect(toasts()).toEqual(shown)
  })

  it('shows the placeholder without an address while the upload runs', async () => {
    serveUpload(reply({ success: true, url }))
    await sendImageFile(target, new File(['x'], 'a.png', { type: 'image/png' }))
    expect(placeholders[0].content).toMatchObject({ content: 'VEhVTUI=', imageUri: '' })
  })

  it('never uploads a file that is no image it can decode', async () => {
    serveUpload(reply({ success: true, url }))
    vi.mocked(generateThumbnail).mockRejectedValueOnce(new Error('图片加载失败'))
    expect(await sendImageFile(target, new File(['x'], 'a.png', { type: 'image/png' }))).toBe(false)
    expect(window.__velmora?.invoke).not.toHaveBeenCalled()
    expect(toasts()).toEqual(['正在处理图片...', '图片发送失败'])
  })

  it.each([['image'], ['file']])('asks for a conversation first (%s)', async (kind) => {
    serveUpload(reply({ success: true, url }))
    const file = new File(['x'], 'a.png', { type: 'image/png' })
    expect(await (kind === 'image' ? sendImageFile(null, file) : sendFile(null, file))).toBe(false)
    expect(toasts()).toEqual(['请先选择会话'])
  })
})
