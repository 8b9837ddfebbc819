import { afterEach, describe, expect, it, vi } from 'vitest'

import { BRIDGE_ABSENT, invoke } from './invoke'

describe('invoke', () => {
  afterEach(() => {
    delete window.__velmora
  })

  it('rejects with the absent-bridge text outside the native window', async () => {
    await expect(invoke('api_request', {})).rejects.toBe(BRIDGE_ABSENT)
  })

  it('hands the progress listener and the abort signal to the bridge', async () => {
    const bridgeInvoke = vi.fn().mockResolvedValue({ success: true })
    window.__velmora = { invoke: bridgeInvoke }
    const onProgress = vi.fn()
    const aborting = new AbortController()
    await invoke('api_request', { request: {} })
    await invoke('api_request', { request: {} }, { onProgress, signal: aborting.signal })
    expect(bridgeInvoke.mock.calls[0]).toEqual(['api_request', { request: {} }])
    expect(bridgeInvoke.mock.calls[1]).toEqual([
      'api_request',
      { request: {} },
      { onProgress, signal: aborting.signal },
    ])
  })
})
