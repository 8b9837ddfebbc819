import { createI18n } from 'vue-i18n'

export type Language = 'zh' | 'en'

type Catalogue = Record<string, Record<string, string>>

// Each catalogue is a chunk of its own: the language shown is loaded before the first screen,
// the other one when the user chooses it.
const catalogues: Record<Language, () => Promise<{ default: Catalogue }>> = {
  zh: () => import('./zh_CN'),
  en: () => import('./en'),
}

export const LANGUAGE_KEY = 'lang'

export function isLanguage(value: unknown): value is Language {
  return value === 'zh' || value === 'en'
}

/** The language chosen in the settings screen, or Chinese; the system's own language is not consulted. */
export function storedLanguage(): Language {
  const stored = localStorage.getItem(LANGUAGE_KEY)
  return isLanguage(stored) ? stored : 'zh'
}

/** A translation with no catalogue yet: `loadLanguage` brings each in. */
export function createTranslation(locale: Language = storedLanguage()) {
  return createI18n({
    legacy: false,
    locale,
    // A key missing from both catalogues shows as its dotted name, vue-i18n's own default.
    fallbackLocale: 'en',
    messages: {},
    missingWarn: false,
    fallbackWarn: false,
  })
}

export const i18n = createTranslation()
// The document's language picks the right glyph forms for Han text and tells assistive tools.
document.documentElement.lang = currentLanguage()

type Translation = ReturnType<typeof createTranslation>

/** Loads a language's catalogue into the translation, once. */
export async function loadLanguage(language: Language, translation: Translation = i18n): Promise<void> {
  if (Object.keys(translation.global.getLocaleMessage(language)).length > 0) return
  const { default: catalogue } = await catalogues[language]()
  translation.global.setLocaleMessage(language, catalogue)
}

/** Switches every translated text at once, once its catalogue is in, and remembers the choice for the next start. */
export async function setLanguage(language: Language): Promise<void> {
  await loadLanguage(language)
  i18n.global.locale.value = language
  document.documentElement.lang = language
  localStorage.setItem(LANGUAGE_KEY, language)
}

/**
 * The text of a dotted key in the current language, for code outside a component's
 * template and for components that may be mounted without the plugin (tests).
 * `{name}` placeholders are filled from `values` as plain text.
 */
export function translate(key: string, values: Record<string, string | number> = {}): string {
  return i18n.global.t(key, values)
}

export function currentLanguage(): Language {
  const locale = i18n.global.locale.value
  return isLanguage(locale) ? locale : 'zh'
}
