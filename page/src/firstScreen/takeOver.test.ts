import { afterEach, describe, expect, it } from 'vitest'
import { createApp, defineComponent, h, reactive, vModelCheckbox, vModelText, withDirectives } from 'vue'
import { EARLY_CLICK_ATTRIBUTE, FIRST_SCREEN_ATTRIBUTE, takeOverFirstScreen } from './takeOver'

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

  it('ticks the tick boxes ticked in the drawing, and clicks again the last button clicked there', () => {
    document.body.innerHTML = `<div id="app" ${FIRST_SCREEN_ATTRIBUTE}="zh" ${EARLY_CLICK_ATTRIBUTE}="tab-qr">
      <label data-test="auto-sign-in"><input type="checkbox"></label><label data-test="remember"><input type="checkbox"></label>
      <button id="tab-phone"></button><button id="tab-qr"></button></div>`
    const container = document.getElementById('app')!
    container.querySelector<HTMLInputElement>('[data-test="auto-sign-in"] input')!.checked = true

    const handOver = takeOverFirstScreen(container)
    const state = reactive({ autoSignIn: false, remember: false, tab: 'phone' })
    const tickBox = (key: 'autoSignIn' | 'remember', test: string) =>
      h('label', { 'data-test': test }, [
        withDirectives(h('input', { type: 'checkbox', 'onUpdate:modelValue': (value: boolean) => (state[key] = value) }), [
          [vModelCheckbox, state[key]],
        ]),
      ])
    const tab = (name: string) => h('button', { id: `tab-${name}`, onClick: () => (state.tab = name) })
    createApp(
      defineComponent({ render: () => h('div', [tickBox('autoSignIn', 'auto-sign-in'), tickBox('remember', 'remember'), tab('phone'), tab('qr')]) }),
    ).mount(container)
    handOver()

    expect(state).toEqual({ autoSignIn: true, remember: false, tab: 'qr' })
    expect(container.hasAttribute(EARLY_CLICK_ATTRIBUTE)).toBe(false)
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
