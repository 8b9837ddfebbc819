import { beforeEach, describe, expect, it, vi } from 'vitest'
import en from './en'
import zh from './zh_CN'
import { createTranslation, loadLanguage, storedLanguage } from './index'

type Catalogue = Record<string, Record<string, string>>

function keysOf(catalogue: Catalogue): string[] {
  return Object.entries(catalogue).flatMap(([group, texts]) => Object.keys(texts).map((key) => `${group}.${key}`))
}

beforeEach(() => localStorage.clear())

describe('catalogues', () => {
  it('hold the same keys in both languages, none of them empty', () => {
    expect(keysOf(en).sort()).toEqual(keysOf(zh).sort())
    for (const catalogue of [zh, en] as Catalogue[]) {
      for (const texts of Object.values(catalogue)) for (const text of Object.values(texts)) expect(text.trim()).not.toBe('')
    }
  })

  it('hold only texts the translation facility reads as written (an "@" or "|" must be escaped)', async () => {
    const complaints = vi.spyOn(console, 'error').mockImplementation(() => {})
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {})
    for (const locale of ['zh', 'en'] as const) {
      const translation = createTranslation(locale)
      await loadLanguage(locale, translation)
      const { t } = translation.global
      for (const key of keysOf(locale === 'zh' ? zh : en)) t(key, { count: 2, name: 'N', id: 'I', operator: 'O', names: 'A', percent: 5 })
    }
    expect(complaints).not.toHaveBeenCalled()
    expect(warnings).not.toHaveBeenCalled()
  })

  it('start in Chinese unless a known language is stored', () => {
    expect(storedLanguage()).toBe('zh')
    localStorage.setItem('lang', 'en')
    expect(storedLanguage()).toBe('en')
    localStorage.setItem('lang', 'fr')
    expect(storedLanguage()).toBe('zh')
  })

  it.each([
    ['zh', 'login.title', {}, '维墨拉桌面'],
    ['en', 'login.title', {}, 'Tavirel Desktop'],
    ['en', 'message.userInfo', {}, 'User Info'],
    ['zh', 'message.userInfo', {}, '用户信息'],
    ['zh', 'no.such', {}, 'no.such'],
    ['en', 'forgot.secondsToResend', {}, ' seconds to resend'],
    ['zh', 'kit.mentioned', {}, '[有人@我]'],
    ['zh', 'mention.groupsOnly', {}, '只有群聊才能使用@功能'],
    // A value is text: braces or markup in it are not read again.
    ['en', 'kit.recalledBy', { name: '{x} <b>@:kit.copy</b>' }, '{x} <b>@:kit.copy</b> recalled a message'],
  ] as const)('in %s, %s with %j reads %j', async (locale, key, values, text) => {
    const translation = createTranslation(locale)
    await loadLanguage(locale, translation)
    expect(translation.global.t(key, values)).toBe(text)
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
