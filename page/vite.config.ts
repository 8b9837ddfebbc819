/// <reference types="vitest/config" />
import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import Components from 'unplugin-vue-components/vite'
import { ElementPlusResolver } from 'unplugin-vue-components/resolvers'
import { emojiScriptPlugin } from './plugins/emojiScriptTag'
import { preloadFirstScreenPlugin } from './plugins/preloadFirstScreen'
import { prerenderFirstScreenPlugin } from './plugins/prerenderFirstScreen'

const alias = { '@': fileURLToPath(new URL('./src', import.meta.url)) }

export default defineConfig({
  plugins: [
    vue(),
    // Each screen imports the UI library's components it uses, with their styles, so that the
    // login screen loads only its own. Our own components are imported by hand. Tests install
    // the library themselves where a screen needs it, and mock parts of it.
    ...(process.env.VITEST ? [] : [Components({ resolvers: [ElementPlusResolver({ importStyle: 'css' })], dirs: [], dts: false })]),
    emojiScriptPlugin(),
    // The login screen is the first one drawn: its files load with the entry, not after it.
    preloadFirstScreenPlugin('/src/views/Login.vue'),
    // ...and is drawn once at build time, so that the window shows it before any script has run.
    prerenderFirstScreenPlugin('/src/firstScreen/render.ts', { plugins: [vue()], resolve: { alias } }),
  ],
  // Relative asset paths: the native host serves dist from its own private origin.
  base: './',
  // vue-i18n runs in composition mode only; dropping the legacy API keeps the bundle smaller.
  define: {
    __VUE_I18N_FULL_INSTALL__: true,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_PROD_DEVTOOLS__: false,
  },
  resolve: { alias },
  build: {
    // The host document loads the entry as main.js; the native asset table embeds dist as is.
    rollupOptions: { output: { entryFileNames: 'main.js' } },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts', 'plugins/**/*.test.ts'],
    restoreMocks: true,
    // Screens under test show texts in both languages, as after the user has chosen each.
    setupFiles: ['src/testing/loadCatalogues.ts', 'src/testing/setup.ts'],
    // Scripts load some of the library's styles themselves; Vite, not Node, must read those.
    server: { deps: { inline: [/element-plus\/es\/components\/[^/]+\/style\//] } },
    // Screens load lazily; on a busy shared machine the first load of a chunk can be slow.
    testTimeout: 15_000,
  },
})
