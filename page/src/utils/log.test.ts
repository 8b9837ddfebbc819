import { afterEach, describe, expect, it, vi } from 'vitest'
import { logDebug } from './log'

describe('logDebug', () => {
  afterEach(() => vi.restoreAllMocks())

  it('writes one line of text with the values as they were, secrets masked', () => {
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {})
    const record = { phone: '138', password: 'hunter2', nested: { token: 'abc' } }
    logDebug('开始登录请求，参数:', record, 'GET /user/qrcode/check?tempToken=xyz', 3, undefined, new Error('boom'))
    record.phone = 'changed later'
    const [[line]] = debug.mock.calls
    expect(debug.mock.calls[0]).toHaveLength(1)
    expect(line).toContain('开始登录请求，参数: {"phone":"138","password":"***","nested":{"token":"***"}}')
    expect(line).toContain('tempToken=*** 3 undefined Error: boom')
    expect(line).not.toMatch(/hunter2|abc|xyz/)
  })

  it('writes a label alone as it stands', () => {
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {})
    logDebug('未找到处理后的 Cookie')
    expect(debug).toHaveBeenCalledWith('未找到处理后的 Cookie')
  })
})
