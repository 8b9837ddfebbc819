import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import ImageViewer from '../ImageViewer.vue'
import { useImageTransform } from '../useImageTransform'

function repeat(times: number, action: () => unknown): void {
  for (let i = 0; i < times; i += 1) action()
}

describe('useImageTransform', () => {
  it.each([
    ['nine zoom-ins stop at 500%', (t: ReturnType<typeof useImageTransform>) => repeat(9, t.zoomIn), 5, '500%'],
    ['thirteen zoom-outs stop at 10%', (t: ReturnType<typeof useImageTransform>) => repeat(13, t.zoomOut), 0.1, '10%'],
    ['one wheel step towards the user', (t: ReturnType<typeof useImageTransform>) => t.zoomByWheel(100), 0.9, '90%'],
    ['one wheel step away', (t: ReturnType<typeof useImageTransform>) => t.zoomByWheel(-100), 1.1, '110%'],
    ['a zero wheel delta zooms in', (t: ReturnType<typeof useImageTransform>) => t.zoomByWheel(0), 1.1, '110%'],
    ['the wheel is clamped too', (t: ReturnType<typeof useImageTransform>) => repeat(40, () => t.zoomByWheel(-1)), 5, '500%'],
  ])('%s', (_name, act, scale, shown) => {
    const transform = useImageTransform()
    act(transform)
    expect(transform.scale.value).toBeCloseTo(scale)
    expect(transform.zoomPercent.value).toBe(shown)
  })

  it('keeps turning past a full circle, and reset brings everything back', () => {
    const t = useImageTransform()
    repeat(4, t.rotateRight)
    expect(t.rotation.value).toBe(360)
    t.rotateLeft()
    t.zoomIn()
    t.startDrag(10, 10)
    t.moveDrag(40, 25)
    t.resetTransform()
    expect([t.scale.value, t.rotation.value, t.translateX.value, t.translateY.value]).toEqual([1, 0, 0, 0])
  })

  it('moves by the pointer travel from where the last drag left off', () => {
    const t = useImageTransform()
    t.startDrag(100, 100)
    t.moveDrag(130, 90)
    t.endDrag()
    t.moveDrag(500, 500)
    t.startDrag(0, 0)
    t.moveDrag(5, 5)
    expect([t.translateX.value, t.translateY.value]).toEqual([35, -5])
  })
})

describe('ImageViewer', () => {
  afterEach(() => {
    document.body.innerHTML = ''
  })

  const mountViewer = (visible: boolean) =>
    mount(ImageViewer, { props: { visible, imageUrl: 'http://files/a.png', imageName: 'a.png' }, attachTo: document.body })
  const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key }))
  const text = (test: string) => document.querySelector(`[data-test="${test}"]`)?.textContent?.trim()

  it('acts on its keys only while shown, and closes on Escape', async () => {
    const wrapper = mountViewer(false)
    press('r')
    press('+')
    await wrapper.setProps({ visible: true })
    expect(text('viewer-zoom')).toBe('100%')
    expect(document.querySelector<HTMLElement>('[data-test="viewer-image"]')?.style.transform).toContain('rotate(0deg)')
    press('R')
    press('=')
    press('x')
    await wrapper.vm.$nextTick()
    expect(text('viewer-zoom')).toBe('120%')
    expect(document.querySelector<HTMLElement>('[data-test="viewer-image"]')?.style.transform).toContain('rotate(90deg)')
    press('0')
    press('-')
    await wrapper.vm.$nextTick()
    expect(text('viewer-zoom')).toBe('83%')
    press('Escape')
    expect(wrapper.emitted('close')).toHaveLength(1)
    const closed = wrapper.emitted('close')
    wrapper.unmount()
    press('Escape')
    expect(closed).toHaveLength(1)
  })

  it('shows the natural size once loaded, and the failure of a later address', async () => {
    const wrapper = mountViewer(true)
    const image = document.querySelector<HTMLImageElement>('[data-test="viewer-image"]') as HTMLImageElement
    image.dispatchEvent(new Event('error'))
    await wrapper.vm.$nextTick()
    expect([text('viewer-info'), text('viewer-size')]).toEqual(['加载中...', '加载失败'])
    Object.defineProperties(image, { naturalWidth: { value: 1200 }, naturalHeight: { value: 800 } })
    image.dispatchEvent(new Event('load'))
    await wrapper.vm.$nextTick()
    expect([text('viewer-info'), text('viewer-size')]).toEqual(['1200 × 800', '1200 × 800'])
    wrapper.unmount()
  })

  it('closes on the backdrop, never on a click inside the panel', async () => {
    const wrapper = mountViewer(true)
    document.querySelector<HTMLElement>('[data-test="viewer-stage"]')?.click()
    document.querySelector<HTMLElement>('[data-test="viewer-image"]')?.click()
    expect(wrapper.emitted('close')).toBeUndefined()
    document.querySelector<HTMLElement>('[data-test="image-viewer"]')?.click()
    expect(wrapper.emitted('close')).toHaveLength(1)
    wrapper.unmount()
  })

  it('zooms with the wheel over the picture', async () => {
    const wrapper = mountViewer(true)
    const stage = document.querySelector('[data-test="viewer-stage"]') as HTMLElement
    stage.dispatchEvent(new WheelEvent('wheel', { deltaY: 120, cancelable: true }))
    await wrapper.vm.$nextTick()
    expect(text('viewer-zoom')).toBe('90%')
    wrapper.unmount()
  })
})
