import { mount } from '@vue/test-utils'
import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { makeThumbnail } from '@/components/composer/thumbnail'
import { useThumbnailWorkbench } from '../useThumbnailWorkbench'

vi.mock('element-plus', () => ({ ElMessage: { success: vi.fn(), error: vi.fn() } }))
vi.mock('@/components/composer/thumbnail', () => ({ makeThumbnail: vi.fn() }))

const base64 = 'A'.repeat(8000)
let nextUrl = 0

function mountWorkbench() {
  let workbench!: ReturnType<typeof useThumbnailWorkbench>
  const wrapper = mount(
    defineComponent({
      setup() {
        workbench = useThumbnailWorkbench()
        return () => null
      },
    }),
  )
  return { wrapper, workbench }
}

const photo = (name: string) => new File([new Uint8Array(1536)], name, { type: 'image/jpeg' })

beforeEach(() => {
  vi.clearAllMocks()
  nextUrl = 0
  vi.spyOn(console, 'error').mockImplementation(() => {})
  URL.createObjectURL = vi.fn(() => `blob:local/${++nextUrl}`)
  URL.revokeObjectURL = vi.fn()
  vi.mocked(makeThumbnail).mockResolvedValue({ base64, width: 240, height: 180, sourceWidth: 4000, sourceHeight: 3000 })
})

afterEach(() => vi.restoreAllMocks())

describe('thumbnail workbench', () => {
  it('shows the figures of a chosen picture', async () => {
    const { workbench } = mountWorkbench()
    await workbench.choose(photo('a.jpg'))
    expect(workbench.result.value).toMatchObject({
      originalUrl: 'blob:local/1',
      thumbnailUrl: `data:image/jpeg;base64,${base64}`,
      originalWidth: 4000,
      originalHeight: 3000,
      thumbnailWidth: 240,
      thumbnailHeight: 180,
      originalSize: '1.5 KB',
      originalType: 'image/jpeg',
      base64Size: '5.86 KB',
      base64Length: 8000,
      sizeStatus: { class: 'status-ok', text: '✅ 合格' },
    })
    expect(workbench.loading.value).toBe(false)
  })

  it('releases each local address when its result is replaced, cleared or the screen goes away', async () => {
    const { wrapper, workbench } = mountWorkbench()
    await workbench.choose(photo('a.jpg'))
    await workbench.choose(photo('b.jpg'))
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:local/1')
    workbench.clear()
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:local/2')
    expect(workbench.result.value).toBeNull()
    await workbench.choose(photo('b.jpg'))
    wrapper.unmount()
    expect(vi.mocked(URL.revokeObjectURL).mock.calls.flat()).toEqual(['blob:local/1', 'blob:local/2', 'blob:local/3'])
  })

  it('reports a file that is no picture and drops the previous result', async () => {
    const { workbench } = mountWorkbench()
    await workbench.choose(photo('a.jpg'))
    vi.mocked(makeThumbnail).mockRejectedValueOnce(new Error('图片加载失败'))
    await workbench.choose(new File(['plain text'], 'notes.txt', { type: 'text/plain' }))
    expect(ElMessage.error).toHaveBeenCalledWith('生成缩略图失败: 图片加载失败')
    expect(workbench.result.value).toBeNull()
    expect(workbench.loading.value).toBe(false)
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:local/1')
  })

  it('a slower earlier choice never overwrites the later one', async () => {
    let finishFirst!: () => void
    vi.mocked(makeThumbnail)
      .mockImplementationOnce(
        () => new Promise((resolve) => (finishFirst = () => resolve({ base64: 'AAAA', width: 1, height: 1, sourceWidth: 1, sourceHeight: 1 }))),
      )
    const { workbench } = mountWorkbench()
    const first = workbench.choose(photo('slow.jpg'))
    await workbench.choose(photo('fast.jpg'))
    finishFirst()
    await first
    expect(workbench.result.value?.base64Length).toBe(8000)
    expect(URL.createObjectURL).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['written', () => Promise.resolve(), 'success', 'Base64数据已复制到剪贴板'],
    ['refused', () => Promise.reject(new Error('denied')), 'error', '复制失败'],
  ] as const)('copies the Base64 text to the clipboard (%s)', async (_, writeText, toast, text) => {
    const write = vi.fn(writeText)
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: write }, configurable: true })
    const { workbench } = mountWorkbench()
    await workbench.choose(photo('a.jpg'))
    await workbench.copyBase64()
    expect(write).toHaveBeenCalledWith(base64)
    expect(ElMessage[toast]).toHaveBeenCalledWith(text)
  })
})
