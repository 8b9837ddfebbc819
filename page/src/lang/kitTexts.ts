// The kit's words from the page's catalogues (group `kit`), in the current language.
import type { KitTexts } from '@/im/kit'
import { currentLanguage, i18n } from './index'

export const kitTexts: KitTexts = {
  text: (key, values) => i18n.global.t(`kit.${key}`, values ?? {}),
  locale: () => (currentLanguage() === 'en' ? 'en' : 'zh-CN'),
}
