import { beforeEach, describe, expect, it } from 'vitest'
import en from './en'
import zh from './zh_CN'
import { createTranslation, loadLanguage, storedLanguage } from './index'

function keysOf(catalogue: Record<string, Record<string, string>>): string[] {
  return Object.entries(catalogue).flatMap(([group, texts]) => Object.keys(texts).map((key) => `${group}.${key}`))
}

beforeEach(() => localStorage.clear())

describe('catalogues', () => {
  it('hold 156 Chinese and 142 English keys, English a subset', () => {
    const zhKeys = keysOf(zh)
    const enKeys = keysOf(en)
    expect(zhKeys).toHaveLength(156)
    expect(enKeys).toHaveLength(142)
    expect(zhKeys).toEqual(expect.arrayContaining(enKeys))
  })

  it('start in Chinese unless a known language is stored', () => {
    expect(storedLanguage()).toBe('zh')
    localStorage.setItem('lang', 'en')
    expect(storedLanguage()).toBe('en')
    localStorage.setItem('lang', 'fr')
    expect(storedLanguage()).toBe('zh')
  })

  it.each([
    ['zh', 'login.title', '维墨拉桌面'],
    ['en', 'login.title', 'Tavirel Desktop'],
    ['en', 'message.userInfo', 'message.userInfo'],
    ['en', 'settings.basicPrivacy', 'settings.basicPrivacy'],
    ['zh', 'message.userInfo', '用户信息'],
    ['zh', 'no.such', 'no.such'],
    ['en', 'forgot.secondsToResend', ' seconds to resend'],
  ] as const)('in %s, %s reads %j', async (locale, key, text) => {
    const translation = createTranslation(locale)
    await loadLanguage(locale, translation)
    expect(translation.global.t(key)).toBe(text)
  })

  it('holds only the catalogues loaded, each loaded once', async () => {
    const translation = createTranslation('en')
    await loadLanguage('en', translation)
    expect(translation.global.availableLocales).toEqual(['en'])
    translation.global.mergeLocaleMessage('en', { extra: { kept: 'kept' } })
    await loadLanguage('en', translation)
    expect(translation.global.t('extra.kept')).toBe('kept')
  })

  it('falls back to English for a key missing in the current catalogue', () => {
    const i18n = createTranslation('zh')
    i18n.global.mergeLocaleMessage('en', { extra: { only: 'English only' } })
    expect(i18n.global.t('extra.only')).toBe('English only')
  })
})
