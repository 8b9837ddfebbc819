import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import CustomMessageEditor from '@/components/CustomMessageEditor.vue'
import { invoke } from '@/platform/invoke'
import { envelope, fakeApi } from '@/testing/fakeNative'
import { mountAt } from '@/testing/mountApp'

vi.mock('@/platform/invoke', () => ({ invoke: vi.fn() }))

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'tok')
  localStorage.setItem('user-key', 'u1')
  delete window.curUser
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.mocked(invoke).mockImplementation(fakeApi({ '/user/u1': () => envelope(200, { nickname: 'Alice', portraitUri: '' }) }))
})

afterEach(() => {
  document.body.innerHTML = ''
  delete window.curUser
})

async function editorOn(route: string) {
  const { wrapper } = await mountAt(route)
  await vi.waitFor(() => expect(wrapper.findComponent(CustomMessageEditor).exists()).toBe(true))
  await flushPromises()
  return wrapper.findComponent(CustomMessageEditor)
}

describe('composer demonstration screens', () => {
  it.each([
    ['WeChatDemo', 3, 'demo_group_123', '演示群聊', 'demo_current_user'],
    ['ImagePasteDemo', 1, 'demo_user_123', '图片粘贴演示', 'demo_current_user'],
    ['LayoutTestDemo', 1, 'layout_test_123', '布局测试', undefined],
    ['SendOptionsDemo', 1, 'send_options_demo_123', '发送选项演示', undefined],
    ['ImageUploadDemo', 1, 'image_upload_demo_123', '图片上传演示', undefined],
    ['SmartSendDemo', 1, 'smart_send_demo_123', '智能发送演示', undefined],
    ['EmojiDemo', 1, 'emoji_demo_123', 'Emoji发送演示', undefined],
  ])('%s hands the composer %i/%s (%s); curUser becomes %s', async (screen, conversationType, targetId, conversationTitle, curUser) => {
    const editor = await editorOn(`/Main/${screen}`)
    expect(editor.props('conversation')).toEqual({ conversationType, targetId, conversationTitle })
    expect(editor.props('referenceMessage')).toBeNull()
    expect(editor.props('currentUserId')).toBeNull()
    expect(window.curUser).toBe(curUser)
    // Open to typing: no screen mutes its composer.
    expect(editor.find('.message-input').attributes('contenteditable')).toBe('true')
  })

  it('keeps a signed-in user as the upload user', async () => {
    window.curUser = 'u1'
    await editorOn('/Main/ImagePasteDemo')
    expect(window.curUser).toBe('u1')
  })

  it.each([
    ['no session', null, '未找到登录会话'],
    ['a session', 'rong_auth_cookie=abc;', '"demo_current_user"；文件服务器按当前登录会话记录上传者'],
  ])('says under whom a paste is uploaded with %s', async (_, cookie, text) => {
    if (cookie) localStorage.setItem('rong_processed_cookie', cookie)
    await editorOn('/Main/ImagePasteDemo')
    expect(document.querySelector('[data-test="demo-upload-notice"]')?.textContent).toContain(text)
  })
})
