import { describe, expect, it, vi } from 'vitest'

const setUpIm = vi.fn()
vi.mock('../im_setup', () => ({ setUpIm }))

const { bootImOnFirstAction } = await import('../im_boot')

describe('booting the IM layer on the first action', () => {
  it('waits at rest, boots once on the first key or pointer press, and lets go of the page', async () => {
    const page = new EventTarget()
    const removed = vi.spyOn(page, 'removeEventListener')
    bootImOnFirstAction(page)
    page.dispatchEvent(new Event('pointermove'))
    page.dispatchEvent(new Event('focusin'))
    await vi.dynamicImportSettled()
    expect(setUpIm).not.toHaveBeenCalled()

    page.dispatchEvent(new Event('keydown'))
    page.dispatchEvent(new Event('pointerdown'))
    await vi.waitFor(() => expect(setUpIm).toHaveBeenCalledTimes(1))
    expect(removed.mock.calls.map(([type]) => type).sort()).toEqual(['keydown', 'pointerdown'])
  })
})
