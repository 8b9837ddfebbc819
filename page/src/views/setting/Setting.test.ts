import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { ElMessageBox, ElSelect, type MessageBoxData } from 'element-plus'
import { invoke } from '@/platform/invoke'
import { i18n } from '@/lang'
import { loadNotificationSettings } from '@/notifications/settings'
import { apiRequestOf, envelope, fakeApi } from '@/testing/fakeNative'
import { mountAt } from '@/testing/mountApp'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1')
  i18n.global.locale.value = 'zh'
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.mocked(invoke).mockImplementation(
    fakeApi({ '/user/u1': () => envelope(200, { nickname: 'Alice', portraitUri: '' }) }),
  )
})

afterEach(() => {
  document.body.innerHTML = ''
})

async function openLanguageCard() {
  const mounted = await mountAt('/Main/Setting')
  await flushPromises()
  await mounted.wrapper.get('[data-test="setting-menu-language"]').trigger('click')
  await flushPromises()
  return { ...mounted, select: mounted.wrapper.findComponent(ElSelect) }
}

describe('settings screen', () => {
  it('shows the server profile, with the placeholder when there is no picture', async () => {
    const { wrapper } = await mountAt('/Main/Setting')
    await vi.waitFor(() => {
      expect((wrapper.get('input[data-test="setting-nickname"]').element as HTMLInputElement).value).toBe('Alice')
    }, { timeout: 5000 })
    expect(wrapper.find('[data-test="setting-avatar-placeholder"]').exists()).toBe(true)
  })

  it('switches every text at once and remembers the choice', async () => {
    const { wrapper, select } = await openLanguageCard()
    expect(select.props('modelValue')).toBe('zh')
    expect(wrapper.text()).toContain('语言设置')

    select.vm.$emit('update:modelValue', 'en')
    select.vm.$emit('change', 'en')
    await flushPromises()
    expect(wrapper.text()).toContain('Language Settings')
    expect(wrapper.get('[data-test="nav-Message"]').text()).toBe('Messages')
    expect(document.documentElement.lang).toBe('en')
    expect(localStorage.getItem('lang')).toBe('en')
  })

  it('opens on the language in use, so choosing Chinese from English switches back', async () => {
    i18n.global.locale.value = 'en'
    localStorage.setItem('lang', 'en')
    const { wrapper, select } = await openLanguageCard()
    expect(select.props('modelValue')).toBe('en')

    select.vm.$emit('update:modelValue', 'zh')
    select.vm.$emit('change', 'zh')
    await flushPromises()
    expect(wrapper.text()).toContain('语言设置')
    expect(localStorage.getItem('lang')).toBe('zh')
  })

  it('keeps the notification switches per user; previews follow notifications being on', async () => {
    const { wrapper } = await mountAt('/Main/Setting')
    await wrapper.get('[data-test="setting-menu-notification"]').trigger('click')
    await flushPromises()
    await wrapper.get('[data-test="notifications-preview"]').trigger('click')
    await wrapper.get('[data-test="notifications-enabled"]').trigger('click')
    await flushPromises()
    expect(loadNotificationSettings('u1')).toEqual({ isEnabled: false, showPreview: false })
    expect(loadNotificationSettings('u2')).toEqual({ isEnabled: true, showPreview: true })
    expect(wrapper.get('[data-test="notifications-preview"]').classes()).toContain('is-disabled')
  })

  it('signs out after confirming: the server session ends, nothing of the user stays, the login screen shows', async () => {
    const session = {
      'Admin-Token': 'tok',
      'user-key': 'u1',
      rong_auth_cookie: 'tok',
      rong_auth_cookies: '["rong_auth_cookie=abc; Path=/"]',
      rong_processed_cookie: 'rong_auth_cookie=abc;01 Jan 2030 00:00:00 GMT;',
      'velmora-auto-sign-in': '1',
      'composer-draft:u1:1:u2': 'half a sentence',
    }
    for (const [key, value] of Object.entries(session)) localStorage.setItem(key, value)
    localStorage.setItem('lang', 'zh')
    // The server already forgot the session: its 5001 must not bring up the re-login prompt.
    const logout = vi.fn(() => envelope(5001))
    vi.mocked(invoke).mockImplementation(fakeApi({ '/user/u1': () => envelope(200, { nickname: 'Alice' }), '/user/logout': logout }))
    const confirm = vi.spyOn(ElMessageBox, 'confirm').mockResolvedValue({ action: 'confirm' } as MessageBoxData)

    const { wrapper, router } = await mountAt('/Main/Setting')
    await wrapper.get('[data-test="sign-out"]').trigger('click')
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/'), { timeout: 5000 })

    expect(logout).toHaveBeenCalledOnce()
    const [request] = logout.mock.calls[0] as unknown as [ReturnType<typeof apiRequestOf>]
    expect(request).toMatchObject({ method: 'post', headers: { Cookie: session.rong_processed_cookie } })
    expect(confirm).toHaveBeenCalledOnce()
    expect(Object.keys(session).filter((key) => localStorage.getItem(key) !== null)).toEqual([])
    expect(localStorage.getItem('lang')).toBe('zh')
  })

  it('stays signed in when the user cancels', async () => {
    vi.spyOn(ElMessageBox, 'confirm').mockRejectedValue('cancel')
    const { wrapper, router } = await mountAt('/Main/Setting')
    await wrapper.get('[data-test="sign-out"]').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/Main/Setting')
    expect(localStorage.getItem('Admin-Token')).toBe('tok')
    expect(invoke).not.toHaveBeenCalledWith('api_request', expect.objectContaining({ request: expect.objectContaining({ url: expect.stringContaining('/user/logout') }) }))
  })

  it('links every demonstration screen from its card, which leads there', async () => {
    const { wrapper, router } = await mountAt('/Main/Setting')
    await flushPromises()
    await wrapper.get('[data-test="setting-menu-demos"]').trigger('click')
    await flushPromises()
    const links = wrapper.findAll('[data-test^="setting-demo-"]')
    expect(links.map((link) => link.attributes('href'))).toEqual(
      ['WeChatDemo', 'ImagePasteDemo', 'LayoutTestDemo', 'SendOptionsDemo', 'ImageUploadDemo', 'SmartSendDemo', 'EmojiDemo', 'ImageViewerDemo', 'ThumbnailDemo'].map(
        (name) => `#/Main/${name}`,
      ),
    )
    expect(links[7].text()).toBe('图片查看器')
    await links[7].trigger('click')
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/Main/ImageViewerDemo'), { timeout: 5000 })
    // The demonstrations stay off the navigation bar.
    expect(wrapper.findAll('[data-test^="nav-"]').map((entry) => entry.attributes('data-test'))).not.toContain('nav-ImageViewerDemo')
  })
})
