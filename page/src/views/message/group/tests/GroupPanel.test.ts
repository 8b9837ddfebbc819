import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus, { ElMessage, ElMessageBox } from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CoreEvent, kitCore } from '@/im/kit'
import { get, post } from '@/utils/request'
import GroupPanel from '../GroupPanel.vue'
import type { GroupMember } from '../groupRecords'

vi.mock('@/utils/request', () => ({ get: vi.fn(), post: vi.fn() }))
vi.mock('element-plus', async (original) => ({
  ...(await original<typeof import('element-plus')>()),
  ElMessage: { success: vi.fn(), warning: vi.fn(), error: vi.fn() },
  ElMessageBox: { confirm: vi.fn() },
}))

const group = { conversationType: 3, targetId: 'g2001', channelId: '' }
const member = (id: string, role: number, nickname: string): GroupMember => ({
  role,
  groupNickname: '',
  user: { id, nickname, portraitUri: '' },
})
const members = [member('u1001', 0, '林书瑶'), member('u1002', 2, '周子航'), member('u1003', 1, '陈嘉怡')]

async function mountPanel(isGroupAdmin = true) {
  const wrapper = mount(GroupPanel, {
    props: {
      open: true,
      conversation: group as never,
      groupInfo: { id: 'g2001', name: '产品周会', memberCount: 3, creatorId: 'u1001' },
      groupMembers: members,
      isGroupAdmin,
      hasLoadFailed: false,
    },
    global: { plugins: [ElementPlus] },
    attachTo: document.body,
  })
  // The drawer draws its content after the first update.
  await flushPromises()
  return wrapper
}

const all = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)]
const click = async (selector: string) => {
  document.querySelector<HTMLElement>(selector)?.click()
  await flushPromises()
}

beforeEach(() => {
  vi.clearAllMocks()
  vi.spyOn(console, 'debug').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(kitCore, 'removeConversation').mockResolvedValue({ code: 0, msg: '', data: null })
  vi.spyOn(kitCore, 'emit').mockImplementation(() => {})
  vi.mocked(ElMessageBox.confirm).mockResolvedValue('confirm' as never)
})

afterEach(() => {
  document.body.innerHTML = ''
})

describe('group panel', () => {
  it('lists the members with badges; the owner sees kick controls on ordinary members only', async () => {
    const wrapper = await mountPanel()
    expect(all('[data-member-id]').map((row) => row.dataset.memberId)).toEqual(['u1001', 'u1002', 'u1003'])
    expect(all('[data-test="member-badge"]').map((badge) => badge.textContent)).toEqual(['群主', '管理员'])
    expect(all('[data-test="member-kick"]').map((kick) => kick.closest<HTMLElement>('[data-member-id]')?.dataset.memberId)).toEqual(['u1003'])
    await wrapper.setProps({ isGroupAdmin: false })
    expect(all('[data-test="member-kick"]')).toEqual([])
    expect(all('[data-test="group-add"]')).toHaveLength(1)
    wrapper.unmount()
  })

  it('kicks after the confirmation and asks for a reload of the group it kicked from', async () => {
    vi.mocked(post).mockResolvedValue({ code: 200 })
    const wrapper = await mountPanel()
    await click('[data-test="member-kick"]')
    // The confirmation box loads when first shown.
    await vi.waitFor(() => expect(wrapper.emitted('reload')).toEqual([[group]]))
    expect(ElMessageBox.confirm).toHaveBeenCalledWith('确定要踢出 陈嘉怡 吗？', '提示', expect.objectContaining({ type: 'warning' }))
    expect(post).toHaveBeenCalledWith('/group/kick', { groupId: 'g2001', memberIds: ['u1003'] })
    expect(ElMessage.success).toHaveBeenCalledWith('已踢出 陈嘉怡')
    wrapper.unmount()
  })

  it('does nothing when the kick is cancelled, and tells of a refused kick', async () => {
    vi.mocked(ElMessageBox.confirm).mockRejectedValueOnce('cancel')
    const wrapper = await mountPanel()
    await click('[data-test="member-kick"]')
    await vi.waitFor(() => expect(ElMessageBox.confirm).toHaveBeenCalledTimes(1))
    await flushPromises()
    expect(post).not.toHaveBeenCalled()
    vi.mocked(post).mockRejectedValueOnce(new Error('只有群主或管理员可以踢人'))
    await click('[data-test="member-kick"]')
    await vi.waitFor(() => expect(ElMessage.error).toHaveBeenCalledWith('踢出群成员失败'))
    expect(wrapper.emitted('reload')).toBeUndefined()
    wrapper.unmount()
  })

  it('adds the ticked friends in ticking order, found by an id in upper case', async () => {
    vi.mocked(get).mockResolvedValue({
      code: 200,
      result: [
        { user: { id: 'u1003', nickname: '陈嘉怡' } },
        { user: { id: 'u1005', nickname: '许安然' } },
        { user: { id: 'u1006', nickname: 'Ingrid Solberg' } },
      ],
    })
    vi.mocked(post).mockResolvedValue({ code: 200 })
    const wrapper = await mountPanel()
    await click('[data-test="group-add"]')
    expect(all('[data-candidate-id]').map((row) => row.dataset.candidateId)).toEqual(['u1005', 'u1006'])
    await click('[data-test="add-member-confirm"]')
    expect(ElMessage.warning).toHaveBeenCalledWith('请选择要添加的成员')
    const search = document.querySelector<HTMLInputElement>('[data-test="add-member-dialog"] input[type="text"], .el-dialog input')
    search!.value = 'U1006'
    search!.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(all('[data-candidate-id]').map((row) => row.dataset.candidateId)).toEqual(['u1006'])
    await click('[data-candidate-id="u1006"]')
    search!.value = ''
    search!.dispatchEvent(new Event('input'))
    await flushPromises()
    await click('[data-candidate-id="u1005"]')
    expect(document.body.textContent).toContain('已选择 2 个成员')
    await click('[data-test="add-member-confirm"]')
    expect(post).toHaveBeenCalledWith('/group/add', { groupId: 'g2001', memberIds: ['u1006', 'u1005'] })
    expect(ElMessage.success).toHaveBeenCalledWith('已添加群成员')
    expect(wrapper.emitted('reload')).toEqual([[group]])
    wrapper.unmount()
  })

  it('reads "暂无可添加的成员" when every friend is a member already', async () => {
    vi.mocked(get).mockResolvedValue({ code: 200, result: [{ user: { id: 'u1003', nickname: '陈嘉怡' } }] })
    const wrapper = await mountPanel()
    await click('[data-test="group-add"]')
    expect(document.body.textContent).toContain('暂无可添加的成员')
    wrapper.unmount()
  })

  it('quits after the confirmation: the group leaves the list and the screen', async () => {
    vi.mocked(post).mockResolvedValue({ code: 200 })
    const wrapper = await mountPanel()
    await click('[data-test="group-quit"]')
    await vi.waitFor(() => expect(wrapper.emitted('left')).toEqual([[group]]))
    expect(ElMessageBox.confirm).toHaveBeenCalledWith('确定要退出 产品周会 吗？', '退出群聊', expect.anything())
    expect(post).toHaveBeenCalledWith('/group/quit', { groupId: 'g2001' })
    expect(kitCore.removeConversation).toHaveBeenCalledWith({ conversationType: 3, targetId: 'g2001' })
    expect(kitCore.emit).toHaveBeenCalledWith(CoreEvent.CONVERSATION, true)
    expect(wrapper.emitted('left')).toEqual([[group]])
    expect(wrapper.emitted('update:open')).toEqual([[false]])
    wrapper.unmount()
  })

  it('opens the user card with the friend flag, and "发消息" opens the private chat', async () => {
    vi.mocked(get).mockResolvedValue({ code: 200, result: { isFriend: true } })
    const select = vi.spyOn(kitCore, 'selectConversation').mockResolvedValue({ code: 0, msg: '', data: {} as never })
    const wrapper = await mountPanel()
    all('[data-test="member-open"]')[1].click()
    await flushPromises()
    expect(get).toHaveBeenCalledWith('/friendship/is_friend/u1002')
    await flushPromises()
    expect(document.querySelector('[data-test="user-card"]')?.textContent).toContain('用户ID: u1002')
    expect(document.querySelector('[data-test="user-card-nickname"]')).toBeNull()
    await click('[data-test="user-card-send"]')
    expect(select).toHaveBeenCalledWith({ conversationType: 1, targetId: 'u1002' })
    expect(ElMessage.success).toHaveBeenCalledWith('已切换到私聊')
    expect(wrapper.emitted('update:open')).toEqual([[false]])
    wrapper.unmount()
  })
})
