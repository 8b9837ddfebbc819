import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import LoginTabs from './LoginTabs.vue'

const tabs = [
  { name: 'phone', label: 'Phone' },
  { name: 'email', label: 'E-mail' },
  { name: 'qr', label: 'QR' },
]

function mountTabs() {
  const wrapper = mount(LoginTabs, {
    props: { tabs, modelValue: 'phone', 'onUpdate:modelValue': (name: string) => wrapper.setProps({ modelValue: name }) },
    slots: { phone: '<input id="phone-field">', email: '<input id="email-field">', qr: '<p>code</p>' },
    attachTo: document.body,
  })
  return wrapper
}

describe('login tabs', () => {
  it('draws a pane when its tab is first chosen and keeps it, hidden, when another is chosen', async () => {
    const wrapper = mountTabs()
    expect(wrapper.find('#pane-email').exists()).toBe(false)
    await wrapper.get('#tab-email').trigger('click')
    await wrapper.get('#phone-field').setValue('138')
    await wrapper.get('#tab-phone').trigger('click')
    expect(wrapper.get('#pane-email').isVisible()).toBe(false)
    expect((wrapper.get('#phone-field').element as HTMLInputElement).value).toBe('138')
    expect(wrapper.get('#tab-phone').attributes('aria-selected')).toBe('true')
    wrapper.unmount()
  })

  it.each([
    ['ArrowRight', 'email'],
    ['ArrowLeft', 'qr'],
  ])('%s from the first tab chooses and focuses %s', async (key, expected) => {
    const wrapper = mountTabs()
    await wrapper.get('#tab-phone').trigger('keydown', { key })
    expect(wrapper.emitted('choose')).toEqual([[expected]])
    expect(document.activeElement?.id).toBe(`tab-${expected}`)
    expect(wrapper.get(`#pane-${expected}`).isVisible()).toBe(true)
    wrapper.unmount()
  })

  it('reports every click, also on the tab already shown', async () => {
    const wrapper = mountTabs()
    await wrapper.get('#tab-qr').trigger('click')
    await wrapper.get('#tab-qr').trigger('click')
    expect(wrapper.emitted('choose')).toEqual([['qr'], ['qr']])
    wrapper.unmount()
  })
})
