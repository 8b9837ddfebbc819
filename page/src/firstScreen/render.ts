// Runs at build time and draws the login screen once per language (the build gives the modules a
// document of their own for what they read as they load). index.html shows that drawing while
// the page's scripts load, and the page replaces it with the live screen when it mounts (see
// takeOver.ts).
import { createSSRApp } from 'vue'
import { renderToString } from 'vue/server-renderer'
import { createMemoryHistory, createRouter } from 'vue-router'
import App from '@/App.vue'
import { LANGUAGE_KEY, createTranslation, loadLanguage, type Language } from '@/lang'
import { routes } from '@/router/routes'
import { AUTO_SIGN_IN_KEY, TOKEN_KEY } from '@/utils/auth'
import { EARLY_CLICK_ATTRIBUTE, FIRST_SCREEN_ATTRIBUTE } from './takeOver'

export const LANGUAGES: readonly Language[] = ['zh', 'en']

const TEMPLATE_ID_PREFIX = 'first-screen-'

// How long a window that paints no frame waits before starting the page.
const UNPAINTED_START_MS = 500

export const templateId = (language: Language): string => TEMPLATE_ID_PREFIX + language

/** The login screen's markup in `language`, as the page itself draws it at start. */
export async function renderFirstScreen(language: Language): Promise<string> {
  const translation = createTranslation(language)
  await loadLanguage(language, translation)
  const router = createRouter({ history: createMemoryHistory(), routes })
  const app = createSSRApp(App).use(translation).use(router)
  // A warning here (an unknown component, a missing text) would be drawn into every start.
  app.config.warnHandler = (message) => {
    throw new Error(`drawing the first screen: ${message}`)
  }
  await router.push('/')
  await router.isReady()
  return renderToString(app)
}

/**
 * The script that puts the drawing in the stored language into the page before the first
 * paint, and then starts the page at `entry`. It draws nothing when the start opens another
 * screen (a deep link, or a stored session with auto sign-in, which the router sends to the main
 * layout), and then starts the page at once. Otherwise the page's modules are compiled only
 * after the frame that shows the drawing (they have been fetched meanwhile); a window that paints
 * no frame, being hidden, starts the page anyway. Importing the entry twice runs it once. Until
 * the page takes the drawing over, the last button clicked in it is noted for the live screen.
 */
export function firstScreenScript(entry: string): string {
  const keys = JSON.stringify({ language: LANGUAGE_KEY, autoSignIn: AUTO_SIGN_IN_KEY, token: TOKEN_KEY })
  return `(() => {
  const keys = ${keys};
  const startPage = () => import(${JSON.stringify(entry)});
  const signsInAtOnce = localStorage.getItem(keys.autoSignIn) === '1' && localStorage.getItem(keys.token) !== null;
  if (location.hash.replace(/^#\\/?/, '') !== '' || signsInAtOnce) return void startPage();
  const language = localStorage.getItem(keys.language) === 'en' ? 'en' : 'zh';
  const app = document.getElementById('app');
  app.append(document.getElementById(${JSON.stringify(TEMPLATE_ID_PREFIX)} + language).content.cloneNode(true));
  app.setAttribute(${JSON.stringify(FIRST_SCREEN_ATTRIBUTE)}, language);
  document.documentElement.lang = language;
  app.addEventListener('click', (event) => {
    const button = app.hasAttribute(${JSON.stringify(FIRST_SCREEN_ATTRIBUTE)}) && event.target.closest ? event.target.closest('button') : null;
    if (button) app.setAttribute(${JSON.stringify(EARLY_CLICK_ATTRIBUTE)}, button.getAttribute('data-test') || button.id);
  }, true);
  requestAnimationFrame(() => setTimeout(startPage));
  setTimeout(startPage, ${UNPAINTED_START_MS});
})();`
}
