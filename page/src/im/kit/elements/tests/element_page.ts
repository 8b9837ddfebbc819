// The page around the kit's elements in a test, and the small steps the tests take on it.
import { afterEach, beforeEach, vi } from 'vitest'
import * as RongIMLib from '../../../lib'
import { defineCustomElements } from '..'

/** Each test gets the elements defined, quiet debug and info lines, and an empty page and IM library after it. */
export function useElementPage(): void {
  beforeEach(() => {
    vi.spyOn(console, 'debug').mockImplementation(() => {})
    vi.spyOn(console, 'info').mockImplementation(() => {})
    defineCustomElements()
  })
  afterEach(() => {
    document.body.replaceChildren()
    RongIMLib.resetForTests()
  })
}

export const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()))

export const press = (target: Element, key: string, init: KeyboardEventInit = {}) =>
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))

export const focused = () => document.activeElement as HTMLElement

/** The nodes under `root` matching `selector` that Tab stops at. */
export const tabStops = (root: Element, selector: string) =>
  [...root.querySelectorAll<HTMLElement>(selector)].filter((node) => node.tabIndex === 0)
