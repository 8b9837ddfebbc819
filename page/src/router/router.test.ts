import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { RouteRecordRaw } from 'vue-router'
import { routes } from './routes'
import { createAppRouter } from './index'

// The guard is under test, not the screens: every route keeps its place with an empty screen.
vi.mock('./routes', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./routes')>()
  const empty = { render: () => null }
  const stub = (route: RouteRecordRaw): RouteRecordRaw =>
    ({ ...route, component: empty, children: route.children?.map(stub) }) as RouteRecordRaw
  return { routes: actual.routes.map(stub) }
})

beforeEach(() => {
  localStorage.clear()
  window.location.hash = ''
})

describe('routes and guard', () => {
  it('lists every screen under /Main as a child that needs a session', () => {
    const main = routes.find((route) => route.path === '/Main')
    const children = main?.children ?? []
    expect(children.map((child) => child.name)).toEqual([
      'Message', 'Friend', 'Group', 'Setting', 'WeChatDemo', 'ImagePasteDemo', 'LayoutTestDemo',
      'SendOptionsDemo', 'ImageUploadDemo', 'SmartSendDemo', 'ImageViewerDemo', 'ThumbnailDemo', 'EmojiDemo',
    ])
    expect(children.every((child) => child.meta?.requiresAuth === true)).toBe(true)
  })

  it.each(['/Main', '/Main/Setting', '/Main/WeChatDemo'])('sends %s to the login screen without a token', async (path) => {
    const router = createAppRouter()
    await router.push(path)
    expect(router.currentRoute.value.path).toBe('/')
  })

  it('opens /Main at /Main/Message with any stored token, valid or not', async () => {
    localStorage.setItem('Admin-Token', 'stale')
    const router = createAppRouter()
    await router.push('/Main')
    expect(router.currentRoute.value.fullPath).toBe('/Main/Message')
    await router.push('/Main/Setting')
    expect(router.currentRoute.value.name).toBe('Setting')
  })

  it.each([
    ['a stored session without auto sign-in', { 'Admin-Token': 'tok' }, 'Login'],
    ['auto sign-in without a session', { 'velmora-auto-sign-in': '1' }, 'Login'],
    ['auto sign-in with a stored session', { 'Admin-Token': 'tok', 'velmora-auto-sign-in': '1' }, 'Message'],
  ])('starts with %s at %s', async (_case, stored, screen) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value)
    const router = createAppRouter()
    await router.push('/')
    expect(router.currentRoute.value.name).toBe(screen)
  })

  it('skips the login screen only at start: going back to it later shows it', async () => {
    localStorage.setItem('Admin-Token', 'tok')
    localStorage.setItem('velmora-auto-sign-in', '1')
    const router = createAppRouter()
    await router.push('/')
    await router.push('/')
    expect(router.currentRoute.value.name).toBe('Login')
  })
})
