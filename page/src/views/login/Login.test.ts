import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { i18n } from '@/lang'
import { invoke } from '@/platform/invoke'
import { apiRequestOf, envelope, reply } from '@/testing/fakeNative'
import { mountAt } from '@/testing/mountApp'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))
// A sign-in ends on the conversation screen; only the way there is under test.
vi.mock('@/views/Message.vue', () => ({ default: { render: () => null } }))

const invokeMock = vi.mocked(invoke)

beforeEach(() => {
  localStorage.clear()
  vi.clearAllMocks()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  document.body.innerHTML = ''
})

function fieldsOf(pane: Element | null): string[] {
  return [...(pane?.querySelectorAll('input') ?? [])].map((input) => input.getAttribute('data-test') ?? '')
}

describe('login screen', () => {
  it('asks for region, phone and password on the phone tab, e-mail and password on the other', async () => {
    const { wrapper } = await mountAt('/')
    expect(fieldsOf(document.querySelector('#pane-phone'))).toEqual(['region', 'phone', 'phone-password'])
    expect((wrapper.get('input[data-test="region"]').element as HTMLInputElement).value).toBe('86')
    await wrapper.get('#tab-email').trigger('click')
    expect(fieldsOf(document.querySelector('#pane-email'))).toEqual(['email', 'email-password'])
  })

  it.each([
    ['zh', '请输入手机号'],
    ['en', 'Please enter phone number'],
  ] as const)('in %s, says the phone number is missing when it is left empty', async (language, message) => {
    i18n.global.locale.value = language
    try {
      const { wrapper } = await mountAt('/')
      await wrapper.get('input[data-test="phone"]').trigger('blur')
      expect(wrapper.get('#pane-phone [role="alert"]').text()).toBe(message)
    } finally {
      i18n.global.locale.value = 'zh'
    }
  })

  it('signs in with Enter in the password field, sending the form as typed', async () => {
    invokeMock.mockResolvedValue(reply({ code: 1001, message: '密码错误' }))
    const { wrapper } = await mountAt('/')
    await wrapper.get('input[data-test="phone"]').setValue('13800000000')
    const password = wrapper.get('input[data-test="phone-password"]')
    await password.setValue('pw')
    await password.trigger('keyup', { key: 'Enter' })
    // The sign-in code loads with the first attempt.
    await vi.waitFor(() =>
      expect(invokeMock).toHaveBeenCalledWith('login_api', { request: { region: '86', phone: '13800000000', password: 'pw' } }),
    )
  })

  it.each([
    [true, '1'],
    [false, null],
  ])('with auto sign-in %s, a sign-in leaves the flag %j for the next start', async (isTicked, flag) => {
    localStorage.setItem('velmora-auto-sign-in', '1')
    invokeMock.mockResolvedValue(reply({ code: 200, result: { id: 'u1', token: 'tok' } }))
    const { wrapper, router } = await mountAt('/')
    if (isTicked) await wrapper.get('[data-test="auto-sign-in"] input').setValue(true)
    await wrapper.get('[data-test="phone-submit"]').trigger('click')
    await flushPromises()
    await vi.waitFor(() => expect(router.currentRoute.value.path).toMatch(/^\/Main/), { timeout: 10_000 })
    expect(localStorage.getItem('velmora-auto-sign-in')).toBe(flag)
  })

  it('requests a new QR code on every click of the QR tab', async () => {
    invokeMock.mockImplementation(async (_name, args) =>
      apiRequestOf(args).url.endsWith('/user/qrcode/generate')
        ? envelope(200, { tempToken: 't', qrCodeUrl: 'data:image/png;base64,QR' })
        : envelope(200, { status: 0 }),
    )
    const { wrapper } = await mountAt('/')
    await wrapper.get('#tab-qr').trigger('click')
    await flushPromises()
    await wrapper.get('#tab-qr').trigger('click')
    await flushPromises()
    const generated = invokeMock.mock.calls.filter(([, args]) => apiRequestOf(args).url.endsWith('/user/qrcode/generate'))
    expect(generated).toHaveLength(2)
    // The pane loads with its tab's first click.
    await vi.waitFor(() => expect(wrapper.get('.qr-image').attributes('src')).toBe('data:image/png;base64,QR'))
    await wrapper.get('#tab-phone').trigger('click')
  })
})
