import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n, type Language } from '@/lang'
import { mountAt } from '@/testing/mountApp'
import { LANGUAGES, firstScreenScript, renderFirstScreen, templateId } from './render'
import { EARLY_CLICK_ATTRIBUTE, FIRST_SCREEN_ATTRIBUTE } from './takeOver'

afterEach(() => {
  document.body.innerHTML = ''
  localStorage.clear()
  location.hash = ''
  i18n.global.locale.value = 'zh'
})

// What a user sees and what the tests reach: the texts and the fields, in order.
function visible(root: Element) {
  return {
    texts: [...root.querySelectorAll('h1, button, label, a, span')].map((node) => node.textContent?.trim() ?? ''),
    fields: [...root.querySelectorAll('input')].map((input) => [input.dataset.test, input.placeholder, input.value]),
  }
}

describe('the drawing of the first screen', () => {
  it.each(LANGUAGES)('is the login screen the page draws in %s', async (language: Language) => {
    const drawn = document.createElement('div')
    drawn.innerHTML = await renderFirstScreen(language)

    i18n.global.locale.value = language
    const { wrapper } = await mountAt('/')

    expect(visible(drawn)).toEqual(visible(wrapper.element))
    expect(drawn.querySelector('.login-card')).not.toBeNull()
    expect(drawn.querySelector<HTMLInputElement>('[data-test="region"]')?.value).toBe('86')
  })
})

describe('the script that shows it', () => {
  beforeEach(() => {
    const templates = LANGUAGES.map((language) => `<template id="${templateId(language)}"><p>${language}</p></template>`)
    document.body.innerHTML = `<div id="app"></div>${templates.join('')}`
  })

  // The test's function stands in for the module loader that the script calls.
  const startPage = vi.fn()
  const run = () => new Function('loadModule', firstScreenScript('./main.js').replace('import(', 'loadModule('))(startPage)
  const app = () => document.getElementById('app')!

  it.each([
    { stored: {}, shown: 'zh' },
    { stored: { lang: 'en' }, shown: 'en' },
    { stored: { lang: 'fr' }, shown: 'zh' },
    // Auto sign-in alone, or a token alone, still starts on the login screen.
    { stored: { 'velmora-auto-sign-in': '1' }, shown: 'zh' },
    { stored: { 'Admin-Token': 't' }, shown: 'zh' },
  ])('shows the drawing in the stored language: $stored', ({ stored, shown }) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value)
    run()
    expect(app().textContent).toBe(shown)
    expect(app().getAttribute(FIRST_SCREEN_ATTRIBUTE)).toBe(shown)
    expect(document.documentElement.lang).toBe(shown)
  })

  it.each([
    ['a stored session with auto sign-in', () => {
      localStorage.setItem('velmora-auto-sign-in', '1')
      localStorage.setItem('Admin-Token', 't')
    }],
    ['a start on another screen', () => {
      location.hash = '#/Main/Setting'
    }],
  ])('draws nothing for %s, and starts the page at once', (_, arrange) => {
    arrange()
    run()
    expect(app().childNodes).toHaveLength(0)
    expect(app().hasAttribute(FIRST_SCREEN_ATTRIBUTE)).toBe(false)
    expect(startPage).toHaveBeenCalledWith('./main.js')
  })

  it('notes the last button clicked in the drawing, by test name or id, until the page takes it over', () => {
    document.getElementById(templateId('zh'))!.innerHTML =
      '<button id="tab-qr"><span>QR</span></button><button data-test="phone-submit" id="x">Sign in</button><p>text</p>'
    run()
    const click = (selector: string) => app().querySelector(selector)!.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    click('#tab-qr span')
    expect(app().getAttribute(EARLY_CLICK_ATTRIBUTE)).toBe('tab-qr')
    click('[data-test="phone-submit"]')
    click('p')
    expect(app().getAttribute(EARLY_CLICK_ATTRIBUTE)).toBe('phone-submit')

    app().removeAttribute(FIRST_SCREEN_ATTRIBUTE)
    app().removeAttribute(EARLY_CLICK_ATTRIBUTE)
    click('#tab-qr')
    expect(app().hasAttribute(EARLY_CLICK_ATTRIBUTE)).toBe(false)
  })

  describe('with the drawing shown', () => {
    // The window's frames, painted when the test says.
    let paintFrame: () => void
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['setTimeout'] })
      vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
        paintFrame = () => callback(0)
        return 1
      })
    })
    afterEach(() => {
      vi.useRealTimers()
      vi.unstubAllGlobals()
    })

    it('starts the page after the frame that shows the drawing', () => {
      run()
      expect(startPage).not.toHaveBeenCalled()
      paintFrame()
      vi.advanceTimersByTime(0)
      expect(startPage).toHaveBeenCalledWith('./main.js')
    })

    it('starts the page of a window that paints no frame', () => {
      run()
      vi.advanceTimersByTime(499)
      expect(startPage).not.toHaveBeenCalled()
      vi.advanceTimersByTime(1)
      expect(startPage).toHaveBeenCalledWith('./main.js')
    })
  })
})
