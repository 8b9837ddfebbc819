import { afterEach, describe, expect, it } from 'vitest'
import { createApp, defineComponent, h, reactive, vModelText, withDirectives } from 'vue'
import { FIRST_SCREEN_ATTRIBUTE, takeOverFirstScreen } from './takeOver'

afterEach(() => {
  document.body.innerHTML = ''
})

// A live screen with two fields bound to its state, as the login form's are.
function mountLiveForm(container: HTMLElement) {
  const state = reactive({ region: '86', phone: '' })
  const field = (key: 'region' | 'phone') =>
    withDirectives(h('input', { 'data-test': key, 'onUpdate:modelValue': (value: string) => (state[key] = value) }), [
      [vModelText, state[key]],
    ])
  createApp(defineComponent({ render: () => h('form', [field('region'), field('phone')]) })).mount(container)
  return state
}

function drawnScreen(): HTMLElement {
  document.body.innerHTML = `<div id="app" ${FIRST_SCREEN_ATTRIBUTE}="zh">
    <form><input data-test="region" value="86"><input data-test="phone" value=""></form></div>`
  return document.getElementById('app')!
}

describe('taking over the drawn first screen', () => {
  it('gives what was typed into the drawing, and the focus, to the live screen', () => {
    const container = drawnScreen()
    const phone = container.querySelector<HTMLInputElement>('[data-test="phone"]')!
    phone.value = '13800138000'
    phone.focus()

    const handOver = takeOverFirstScreen(container)
    const state = mountLiveForm(container)
    handOver()

    expect(state).toEqual({ region: '86', phone: '13800138000' })
    expect(document.activeElement).toBe(container.querySelector('[data-test="phone"]'))
    expect(container.hasAttribute(FIRST_SCREEN_ATTRIBUTE)).toBe(false)
  })

  it('leaves a mount point without a drawing as it is', () => {
    document.body.innerHTML = '<div id="app"><input data-test="phone"></div>'
    const container = document.getElementById('app')!
    container.querySelector('input')!.value = 'typed elsewhere'

    const handOver = takeOverFirstScreen(container)
    const state = mountLiveForm(container)
    handOver()

    expect(state.phone).toBe('')
  })
})
