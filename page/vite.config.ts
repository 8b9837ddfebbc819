/// <reference types="vitest/config" />
import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { emojiScriptPlugin } from './plugins/emojiScriptTag'

export default defineConfig({
  plugins: [vue(), emojiScriptPlugin()],
  // Relative asset paths: the native host serves dist from its own private origin.
  base: './',
  // vue-i18n runs in composition mode only; dropping the legacy API keeps the bundle smaller.
  define: {
    __VUE_I18N_FULL_INSTALL__: true,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_PROD_DEVTOOLS__: false,
  },
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  build: {
    // The host document loads the entry as main.js; the native asset table embeds dist as is.
    rollupOptions: { output: { entryFileNames: 'main.js' } },
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts', 'plugins/**/*.test.ts'],
    restoreMocks: true,
    // Screens load lazily; on a busy shared machine the first load of a chunk can be slow.
    testTimeout: 15_000,
  },
})
