// Deployment values, compiled in by the native build through VITE_* variables.
// The fallbacks match the build's defaults (the local devstack), so a bare
// `vite build` or a test run still talks to the same places.

function setting(value: string | undefined, fallback: string): string {
  return value === undefined || value === '' ? fallback : value
}

const env = import.meta.env

export const businessServerUrl = setting(env.VITE_BUSINESS_SERVER_URL, 'http://127.0.0.1:8080')
/** Sent as `Referer` by the e-mail sign-in; the build's referer origin when given, else the business server's origin. */
export const refererOrigin = setting(env.VITE_REFERER_ORIGIN, new URL(businessServerUrl).origin)
export const fileServerUrl = setting(env.VITE_FILE_SERVER_URL, 'http://127.0.0.1:8000')
export const imAppKey = setting(env.VITE_IM_APP_KEY, 'velmoradev001')
export const imServiceUrl = setting(env.VITE_IM_SERVICE_URL, 'ws://127.0.0.1:8090')
export const placeholderImageUrl = setting(env.VITE_PLACEHOLDER_IMAGE_URL, 'http://127.0.0.1:8000/placeholder/')
export const websiteUrl = setting(env.VITE_WEBSITE_URL, 'https://norvik.example/')
