import { beforeEach, describe, expect, it, vi } from 'vitest'
import { reply } from '@/testing/fakeNative'
import { buildUploadRequest, readUploadReply, uploadToFileServer } from '../composer/upload'

describe('reading the reply to an upload', () => {
  const url = 'http://127.0.0.1:8000/file/abc/a.png'
  it.each([
    ['an address', reply({ success: true, url }), { kind: 'uploaded', url }],
    ['success without an address', reply({ success: true, message: 'no url' }), { kind: 'failed', reason: 'refused by the file server: no url' }],
    ['success with an empty address', reply({ success: true, url: '' }), { kind: 'failed', reason: 'refused by the file server: no message' }],
    ['the server refusing', reply({ success: false, message: '文件过大' }), { kind: 'failed', reason: 'refused by the file server: 文件过大' }],
    ['the server refusing without a text', reply({ success: false }), { kind: 'failed', reason: 'refused by the file server: no message' }],
    ['a body that is no record', reply('<html>'), { kind: 'failed', reason: 'refused by the file server: no message' }],
    ['a failed request', reply(null, { success: false, error: '网络请求失败', details: 'Failed to connect' }), { kind: 'failed', reason: 'request failed: 网络请求失败 / Failed to connect' }],
    ['a failed request without a reason', reply(null, { success: false }), { kind: 'failed', reason: 'request failed: no reason given' }],
    ['a success without data', reply(null), { kind: 'failed', reason: 'request failed: no reason given' }],
    ['a cancelled request', reply(null, { success: false, error: '请求已取消' }), { kind: 'cancelled' }],
    ['a reply that is no record', 'nonsense', { kind: 'failed', reason: 'unreadable reply: the reply of a native command is not an object' }],
  ])('%s', (_, value, outcome) => {
    expect(readUploadReply(value)).toEqual(outcome)
  })
})

describe('the upload request', () => {
  beforeEach(() => localStorage.clear())

  it('carries the File itself, the user id or "default_user", and the session cookie', () => {
    const file = new File(['x'], 'a.txt', { type: 'text/plain' })
    localStorage.setItem('rong_processed_cookie', 'rong_auth_cookie=s1')
    vi.spyOn(console, 'debug').mockImplementation(() => {})
    const withUser = buildUploadRequest(file, 'u1')
    expect(withUser).toMatchObject({
      url: 'http://127.0.0.1:8000/file/upload',
      method: 'post',
      headers: { 'Content-Type': 'multipart/form-data', Cookie: 'rong_auth_cookie=s1' },
      params: {},
    })
    expect(withUser.data).toEqual({ file, userId: 'u1' })
    expect((withUser.data as { file: File }).file).toBe(file)
    expect(buildUploadRequest(file, undefined).data).toEqual({ file, userId: 'default_user' })
  })

  it('passes progress and the abort signal to the bridge, and reports a rejected call', async () => {
    vi.spyOn(console, 'debug').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const invoke = vi.fn().mockRejectedValueOnce('Command api_request not found')
    window.__velmora = { invoke } as unknown as typeof window.__velmora
    const options = { signal: new AbortController().signal, onProgress: () => {} }
    const outcome = await uploadToFileServer(new File(['x'], 'a.txt'), options)
    expect(invoke).toHaveBeenCalledWith('api_request', { request: expect.objectContaining({ method: 'post' }) }, options)
    expect(outcome).toEqual({ kind: 'failed', reason: 'bridge rejected the call: Command api_request not found' })
    delete window.__velmora
  })
})
