import { createI18n } from 'vue-i18n'
import zh from './zh_CN'
import en from './en'

export type Language = 'zh' | 'en'

const LANGUAGE_KEY = 'lang'

export function isLanguage(value: unknown): value is Language {
  return value === 'zh' || value === 'en'
}

/** The language chosen in the settings screen, or Chinese; the system's own language is not consulted. */
export function storedLanguage(): Language {
  const stored = localStorage.getItem(LANGUAGE_KEY)
  return isLanguage(stored) ? stored : 'zh'
}

export function createTranslation(locale: Language = storedLanguage()) {
  return createI18n({
    legacy: false,
    locale,
    // A key missing from both catalogues shows as its dotted name, vue-i18n's own default.
    fallbackLocale: 'en',
    messages: { zh, en },
    missingWarn: false,
    fallbackWarn: false,
  })
}

export const i18n = createTranslation()
// The document's language picks the right glyph forms for Han text and tells assistive tools.
document.documentElement.lang = currentLanguage()

/** Switches every translated text at once and remembers the choice for the next start. */
export function setLanguage(language: Language): void {
  i18n.global.locale.value = language
  document.documentElement.lang = language
  localStorage.setItem(LANGUAGE_KEY, language)
}

export function currentLanguage(): Language {
  const locale = i18n.global.locale.value
  return isLanguage(locale) ? locale : 'zh'
}
