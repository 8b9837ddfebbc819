// Both catalogues in the shared translation, as after the user has chosen each language.
import { loadLanguage } from '@/lang'

await Promise.all([loadLanguage('zh'), loadLanguage('en')])
