/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_BUSINESS_SERVER_URL?: string
  readonly VITE_REFERER_ORIGIN?: string
  readonly VITE_FILE_SERVER_URL?: string
  readonly VITE_IM_APP_KEY?: string
  readonly VITE_IM_SERVICE_URL?: string
  readonly VITE_EMOJI_SCRIPT_URL?: string
  readonly VITE_EMOJI_SCRIPT_INTEGRITY?: string
  readonly VITE_PLACEHOLDER_IMAGE_URL?: string
  readonly VITE_WEBSITE_URL?: string
}

interface ImportMeta {
  readonly env: ImportMetaEnv
}

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}
