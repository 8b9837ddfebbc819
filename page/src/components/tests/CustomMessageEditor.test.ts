import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { KitCore } from '@/im/kit'
import type { BaseMessage, Target } from '@/im/lib'
import CustomMessageEditor from '../CustomMessageEditor.vue'
import { forgetAllDrafts } from '../composer/useComposerDraft'
import { sendFile, sendImageFile } from '../composer/mediaSending'

vi.mock('element-plus', () => ({
  ElMessage: Object.assign(vi.fn(), { success: vi.fn(), info: vi.fn(), warning: vi.fn(), error: vi.fn() }),
}))
vi.mock('../composer/mediaSending', () => ({ sendImageFile: vi.fn(async () => true), sendFile: vi.fn(async () => true) }))
vi.mock('@/custom_service', () => ({ getUserProfile: vi.fn(async () => ({ name: 'Ann' })) }))

const group: Target = { conversationType: 3, targetId: 'g1' }
const loadedGroup = { id: 'g1', isMute: 0, creatorId: 'u9' }
const chat: Target = { conversationType: 1, targetId: 'u2' }
const stubs = {
  'el-tooltip': { props: ['content'], template: '<span class="tooltip" :data-tooltip="content"><slot /></span>' },
  'el-icon': { template: '<i><slot /></i>' },
}

let sent: { target: Target; message: BaseMessage }[]
let wrapper: VueWrapper | undefined

function mountEditor(props: Record<string, unknown> = {}) {
  wrapper = mount(CustomMessageEditor, {
    props: { conversation: chat, groupInfo: {}, currentUserId: 'u1', ...props },
    global: { stubs },
    attachTo: document.body,
  })
  return wrapper
}

const field = () => wrapper!.find<HTMLElement>('.message-input')

async function type(text: string): Promise<void> {
  const element = field().element
  element.append(text)
  await field().trigger('input')
}

async function pasteImage(name: string): Promise<void> {
  const file = new File(['png'], name, { type: 'image/png' })
  const event = new Event('paste', { cancelable: true }) as ClipboardEvent
  Object.defineProperty(event, 'clipboardData', {
    value: { items: [{ type: 'image/png', getAsFile: () => file }], files: [file], getData: () => '' },
  })
  field().element.dispatchEvent(event)
  await vi.waitFor(() => expect(field().element.querySelectorAll(`img[data-file-name="${name}"]`)).toHaveLength(1))
}

const tooltip = () => wrapper!.find('.send-button').element.closest('.tooltip')!.getAttribute('data-tooltip')

beforeEach(() => {
  vi.clearAllMocks()
  localStorage.clear()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  sent = []
  window.norvik = {
    sendMessage: vi.fn(async (target: Target, message: BaseMessage) => {
      sent.push({ target, message })
      return { code: 0, msg: '', data: undefined }
    }),
  } as unknown as KitCore
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  forgetAllDrafts()
  window.norvik = undefined
})

describe('CustomMessageEditor', () => {
  it('names each tool in its tooltip, and says that screenshots need the desktop application', async () => {
    mountEditor()
    const tooltips = wrapper!.findAll('.composer-toolbar .tooltip').map((node) => node.attributes('data-tooltip'))
    expect(tooltips).toEqual(['表情', '文件', '图片', '截图', '更多'])
    await wrapper!.find('[aria-label="截图"]').trigger('click')
    await flushPromises()
    expect(ElMessage.info).toHaveBeenCalledWith('截图功能需要桌面应用支持')
  })

  it('sends pasted images first, then the typed text, and empties the input', async () => {
    mountEditor()
    await pasteImage('a.png')
    await pasteImage('b.png')
    await type('hello')
    expect(tooltip()).toBe('发送2张图片 + 文字消息')
    await field().trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(vi.mocked(sendImageFile).mock.calls.map(([, file]) => file.name)).toEqual(['a.png', 'b.png'])
    expect(sent.map(({ message }) => message.content)).toEqual([{ content: 'hello' }])
    expect(field().element.childNodes).toHaveLength(0)
    expect(tooltip()).toBe('请输入内容')
  })

  it('never sends twice when Enter comes again during uploads, and keeps what was typed meanwhile', async () => {
    let finishImage: (value: boolean) => void = () => {}
    vi.mocked(sendImageFile).mockImplementationOnce(() => new Promise((resolve) => (finishImage = resolve)))
    mountEditor()
    await pasteImage('a.png')
    await type('first')
    await field().trigger('keydown', { key: 'Enter' })
    await field().trigger('keydown', { key: 'Enter' })
    await type('second')
    await flushPromises()
    expect(sendImageFile).toHaveBeenCalledTimes(1)
    expect(field().element.textContent).toBe('second')
    finishImage(true)
    await flushPromises()
    await field().trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(sendImageFile).toHaveBeenCalledTimes(1)
    expect(sent.map(({ message }) => message.content.content)).toEqual(['first', 'second'])
    expect(ElMessage.warning).toHaveBeenCalledWith('没有内容可发送')
  })

  it('keeps a line break typed with Shift+Enter and warns about an input of spaces', async () => {
    mountEditor()
    const shiftEnter = new KeyboardEvent('keydown', { key: 'Enter', shiftKey: true, cancelable: true })
    field().element.dispatchEvent(shiftEnter)
    expect(shiftEnter.defaultPrevented).toBe(false)
    field().element.append('a', document.createElement('br'), 'b')
    await field().trigger('input')
    await field().trigger('keydown', { key: 'Enter', ctrlKey: true })
    await flushPromises()
    expect(sent.map(({ message }) => message.content.content)).toEqual(['a\nb'])
    await type('   ')
    expect(wrapper!.find('.send-button').attributes('disabled')).toBeDefined()
    await field().trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(ElMessage.warning).toHaveBeenCalledWith('没有内容可发送')
    expect(sent).toHaveLength(1)
  })

  it.each([
    ['a plain member', 'u1', true],
    ['the owner', 'u9', false],
  ])('in a muted group, %s', async (_, userId, isMuted) => {
    mountEditor({ conversation: group, groupInfo: { isMute: 1, creatorId: 'u9' }, currentUserId: userId })
    expect(field().attributes('contenteditable')).toBe(isMuted ? 'false' : 'true')
    expect(field().attributes('data-placeholder')).toBe(isMuted ? '您已被禁言，无法发送消息' : '输入消息...')
    const drop = new Event('drop', { cancelable: true }) as DragEvent
    Object.defineProperty(drop, 'dataTransfer', { value: { files: [new File(['x'], 'a.txt', { type: 'text/plain' })] } })
    wrapper!.find('.input-area').element.dispatchEvent(drop)
    await type('hi')
    await wrapper!.find('.send-button').trigger('click')
    await flushPromises()
    expect(sendFile).toHaveBeenCalledTimes(isMuted ? 0 : 1)
    expect(sent).toHaveLength(isMuted ? 0 : 1)
  })

  it('keeps a group closed until its record says whether the user is muted', async () => {
    mountEditor({ conversation: group, groupInfo: {} })
    expect(field().attributes('contenteditable')).toBe('false')
    expect(field().attributes('data-placeholder')).toBe('正在加载群信息，请稍候...')
    expect(wrapper!.find('[aria-label="表情"]').attributes('disabled')).toBeDefined()
    const drop = new Event('drop', { cancelable: true }) as DragEvent
    Object.defineProperty(drop, 'dataTransfer', { value: { files: [new File(['x'], 'a.txt', { type: 'text/plain' })] } })
    wrapper!.find('.input-area').element.dispatchEvent(drop)
    await type('too early')
    await field().trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(sendFile).not.toHaveBeenCalled()
    expect(sent).toHaveLength(0)

    await wrapper!.setProps({ groupInfo: loadedGroup })
    expect(field().attributes('contenteditable')).toBe('true')
    expect(wrapper!.find('[aria-label="表情"]').attributes('disabled')).toBeUndefined()
  })

  it('sends the mention record with the next text after the picker replaced the @', async () => {
    vi.useFakeTimers()
    try {
      mountEditor({ conversation: group, groupInfo: loadedGroup })
      const text = document.createTextNode('hi @')
      field().element.append(text)
      document.getSelection()!.collapse(text, 4)
      await field().trigger('keydown', { key: '@' })
      await field().trigger('input')
      vi.advanceTimersByTime(200)
      expect(wrapper!.emitted('open-mention-dialog')).toHaveLength(1)
      const exposed = wrapper!.vm as unknown as {
        mentionAtPosition: number
        insertTextAtCursor(text: string, replace: boolean): Promise<void>
        setMentionedInfo(info: unknown): void
      }
      expect(exposed.mentionAtPosition).toBe(4)
      await exposed.insertTextAtCursor('@Ann ', exposed.mentionAtPosition > 0)
      exposed.setMentionedInfo({ type: 2, userIdList: ['u2'] })
      expect(exposed.mentionAtPosition).toBe(-1)
      expect(field().element.textContent).toBe('hi @Ann ')
    } finally {
      vi.useRealTimers()
    }
    await field().trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(sent[0].message.content).toEqual({ content: 'hi @Ann', mentionedInfo: { type: 2, userIdList: ['u2'] } })
  })

  it('previews a pasted image from an object URL, released only when the preview is gone for good', async () => {
    const revoked = vi.spyOn(URL, 'revokeObjectURL')
    const previewUrl = (name: string) => field().element.querySelector<HTMLImageElement>(`img[data-file-name="${name}"]`)!.src
    mountEditor()
    await pasteImage('a.png')
    await pasteImage('b.png')
    const [a, b] = [previewUrl('a.png'), previewUrl('b.png')]
    expect(a).toMatch(/^blob:/)
    // Deleted by the user, and brought back by undo: the preview still shows and goes out.
    const deleted = field().element.querySelector('[data-image-id]')!
    const [parent, next] = [deleted.parentNode!, deleted.nextSibling]
    deleted.remove()
    await field().trigger('input')
    expect(tooltip()).toBe('发送1张图片')
    parent.insertBefore(deleted, next)
    await field().trigger('input')
    expect(tooltip()).toBe('发送2张图片')
    expect(revoked).not.toHaveBeenCalled()
    // Kept by the draft while another conversation is open, and shown again on return.
    await wrapper!.setProps({ conversation: group, groupInfo: loadedGroup })
    await wrapper!.setProps({ conversation: chat })
    expect(revoked).not.toHaveBeenCalled()
    expect(previewUrl('b.png')).toBe(b)
    // Sent.
    await field().trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(revoked.mock.calls).toEqual([[a], [b]])
    // Left in a draft that signing out forgets.
    await pasteImage('c.png')
    const c = previewUrl('c.png')
    await wrapper!.setProps({ conversation: group, groupInfo: loadedGroup })
    forgetAllDrafts()
    expect(revoked.mock.calls).toEqual([[a], [b], [c]])
    // Pasted while no conversation is open, and the screen left.
    await wrapper!.setProps({ conversation: null })
    await pasteImage('d.png')
    const d = previewUrl('d.png')
    wrapper!.unmount()
    expect(revoked.mock.calls).toEqual([[a], [b], [c], [d]])
    revoked.mockRestore()
  })

  it('keeps each conversation its own draft, and its text across a restart', async () => {
    mountEditor()
    await pasteImage('a.png')
    await type('to u2')
    await wrapper!.setProps({ conversation: group, groupInfo: loadedGroup })
    expect(field().element.childNodes).toHaveLength(0)
    await type('to g1')
    await wrapper!.setProps({ conversation: chat })
    expect(field().text()).toBe('to u2')
    expect(field().element.querySelectorAll('img')).toHaveLength(1)
    expect(tooltip()).toBe('发送1张图片 + 文字消息')
    // Leaving the screen and coming back finds the whole draft, picture included.
    wrapper!.unmount()
    mountEditor()
    expect(field().text()).toBe('to u2')
    expect(field().element.querySelectorAll('img')).toHaveLength(1)
    wrapper!.unmount()
    mountEditor({ conversation: group, groupInfo: loadedGroup })
    expect(field().text()).toBe('to g1')
  })

  it('sends an emoji held for 600 ms on its own and leaves the input alone', async () => {
    mountEditor()
    await type('draft')
    await wrapper!.find('[aria-label="表情"]').trigger('click')
    expect(wrapper!.findAll('.emoji-tab')).toHaveLength(6)
    expect(wrapper!.findAll('.emoji-cell')).toHaveLength(24)
    vi.useFakeTimers()
    try {
      const cell = wrapper!.find('.emoji-cell')
      await cell.trigger('pointerdown')
      vi.advanceTimersByTime(600)
      await cell.trigger('pointerup')
      await cell.trigger('click')
    } finally {
      vi.useRealTimers()
    }
    await flushPromises()
    expect(sent.map(({ message }) => message.content)).toEqual([{ content: '😀' }])
    expect(field().text()).toBe('draft')
    expect(ElMessage.success).toHaveBeenCalledWith('表情发送成功')
  })
})
