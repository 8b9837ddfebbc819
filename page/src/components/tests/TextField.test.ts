import { mount } from '@vue/test-utils'
import { defineComponent, ref } from 'vue'
import { afterEach, describe, expect, it } from 'vitest'
import { i18n } from '@/lang'
import TextField from '../TextField.vue'
import TickBox from '../TickBox.vue'

afterEach(() => {
  document.body.innerHTML = ''
})

/** Two fields of a form, as a screen puts them: a required password and an optional region. */
function mountForm(initial = { region: '86', password: '' }) {
  const Form = defineComponent({
    components: { TextField },
    setup: () => ({ form: ref({ ...initial }) }),
    template: `
      <TextField v-model="form.region" label="Region" maxlength="100" data-test="region" />
      <TextField v-model="form.password" type="password" label="Password" required-message="Enter a password"
        maxlength="16" data-test="password" />`,
  })
  const wrapper = mount(Form, { global: { plugins: [i18n] }, attachTo: document.body })
  const input = (name: string) => wrapper.get<HTMLInputElement>(`input[data-test="${name}"]`)
  const form = () => (wrapper.vm as unknown as { form: typeof initial }).form
  return { wrapper, input, form }
}

describe('text field', () => {
  it('ties each label to its own input and hands the attributes to the input', () => {
    const { wrapper, input } = mountForm()
    const labels = wrapper.findAll('label')
    expect(labels.map((label) => label.attributes('for'))).toEqual([input('region').element.id, input('password').element.id])
    expect(input('region').element.id).not.toBe(input('password').element.id)
    expect(input('password').attributes('maxlength')).toBe('16')
    expect(labels[1].classes()).toContain('is-required')
    expect(labels[0].classes()).not.toContain('is-required')
  })

  it('says a required field is empty once it is left, and stops when something is typed', async () => {
    const { wrapper, input } = mountForm({ region: '', password: '' })
    await input('password').trigger('focus')
    expect(wrapper.find('[role="alert"]').exists()).toBe(false)
    await input('password').trigger('blur')
    await input('region').trigger('blur')
    const alerts = wrapper.findAll('[role="alert"]')
    expect(alerts.map((alert) => alert.text())).toEqual(['Enter a password'])
    expect(input('password').attributes('aria-describedby')).toBe(alerts[0].attributes('id'))
    expect(input('password').attributes('aria-invalid')).toBe('true')

    await input('password').setValue('p')
    expect(wrapper.find('[role="alert"]').exists()).toBe(false)
  })

  it('clears the field and keeps the focus in it; the clear button is not a stop of the Tab key', async () => {
    const { wrapper, input, form } = mountForm()
    const region = wrapper.findAll('.text-field')[0]
    const clear = region.get('button[tabindex="-1"]')
    input('region').element.focus()
    await clear.trigger('click')
    expect(form().region).toBe('')
    expect(document.activeElement).toBe(input('region').element)
    expect(region.find('button').exists()).toBe(false)
  })

  it('shows and hides the password with its own button once something is typed', async () => {
    const { wrapper, input } = mountForm()
    expect(wrapper.find('[data-test="reveal-password"]').exists()).toBe(false)
    await input('password').setValue('secret')
    const reveal = wrapper.get('[data-test="reveal-password"]')
    expect([input('password').attributes('type'), reveal.attributes('aria-pressed'), reveal.attributes('aria-label')]).toEqual([
      'password',
      'false',
      '显示密码',
    ])
    await reveal.trigger('click')
    expect([input('password').attributes('type'), reveal.attributes('aria-pressed'), reveal.attributes('aria-label')]).toEqual([
      'text',
      'true',
      '隐藏密码',
    ])
  })
})

describe('tick box', () => {
  it('ticks and unticks from its label, keeping the attributes on the label', async () => {
    const ticked = ref(false)
    const wrapper = mount(TickBox, {
      props: { modelValue: ticked.value, 'onUpdate:modelValue': (value: boolean) => (ticked.value = value) },
      attrs: { 'data-test': 'auto' },
      slots: { default: 'Auto' },
      attachTo: document.body,
    })
    expect(wrapper.get('label').attributes('data-test')).toBe('auto')
    await wrapper.get('.tick-box__text').trigger('click')
    expect(ticked.value).toBe(true)
    await wrapper.setProps({ modelValue: ticked.value })
    expect(wrapper.get('label').classes()).toContain('is-ticked')
    await wrapper.get('input').setValue(false)
    expect(ticked.value).toBe(false)
  })
})
