import { beforeEach, describe, expect, it, vi } from 'vitest'
import * as RongIMLib from '@/im/lib'
import { ErrorCode } from '@/im/lib'
import { getToken } from '@/utils/auth'
import { quietCall } from '@/utils/quietCall'
import { connectIm } from '../imSignIn'

vi.mock('@/im/lib', async (original) => ({ ...(await original<typeof import('@/im/lib')>()), connect: vi.fn() }))
vi.mock('@/utils/quietCall', () => ({ quietCall: vi.fn() }))

const connected = { code: ErrorCode.SUCCESS, msg: '', data: { userId: 'u1' } }
const refused = { code: ErrorCode.TOKEN_REFUSED, msg: 'invalid or expired token' }
const unreachable = { code: ErrorCode.NETWORK_UNAVAILABLE, msg: 'cannot reach the IM service' }

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('Admin-Token', 'old')
  localStorage.setItem('user-key', 'u1')
  vi.spyOn(console, 'debug').mockImplementation(() => {})
})

describe('connectIm', () => {
  it.each([
    ['the stored token works', [connected], null, 'connected', 'old'],
    ['the service cannot be reached (the client keeps trying)', [unreachable], null, 'notConnected', 'old'],
    ['a refused token is renewed', [refused, connected], { code: 200, result: { id: 'u1', token: 'new' } }, 'connected', 'new'],
    ['the session has ended too', [refused], { code: 5001, result: null }, 'signInAgain', 'old'],
    ['the server offers no renewal', [refused], { code: 404, result: null }, 'signInAgain', 'old'],
    ['the server cannot be reached', [refused], null, 'signInAgain', 'old'],
    ['the server names another user', [refused], { code: 200, result: { id: 'u2', token: 'new' } }, 'signInAgain', 'old'],
    ['the renewed token is refused too', [refused, refused], { code: 200, result: { id: 'u1', token: 'new' } }, 'signInAgain', 'new'],
  ])('%s', async (_, connects, renewal, kind, storedToken) => {
    for (const reply of connects) vi.mocked(RongIMLib.connect).mockResolvedValueOnce(reply)
    vi.mocked(quietCall).mockResolvedValueOnce(renewal)
    expect((await connectIm()).kind).toBe(kind)
    expect(vi.mocked(RongIMLib.connect).mock.calls.map(([token]) => token)).toEqual(connects.length === 2 ? ['old', 'new'] : ['old'])
    expect(vi.mocked(quietCall).mock.calls).toEqual(connects[0] === refused ? [['/user/im_token', 'post']] : [])
    expect(getToken()).toBe(storedToken)
  })
})
