import { START_LOCATION, createRouter, createWebHashHistory, type RouteLocationNormalized } from 'vue-router'
import { getToken, isAutoSignIn } from '@/utils/auth'
import { routes } from './routes'

/** The screens behind sign-in. */
export function needsSession(to: RouteLocationNormalized): boolean {
  return to.matched.some((record) => record.meta.requiresAuth === true)
}

/** Sends a navigation that needs a session to the login screen when no IM token is stored; the token is not validated. */
export function authRedirect(to: RouteLocationNormalized): string | undefined {
  return needsSession(to) && !getToken() ? '/' : undefined
}

/**
 * At start, a user who ticked auto sign-in and still has a stored session skips the login
 * screen; a session the server no longer knows then gets the re-login prompt (code 5001).
 */
export function autoSignInRedirect(to: RouteLocationNormalized, from: RouteLocationNormalized): string | undefined {
  return from === START_LOCATION && to.path === '/' && isAutoSignIn() && getToken() ? '/Main' : undefined
}

export function createAppRouter() {
  const router = createRouter({ history: createWebHashHistory('/'), routes })
  router.beforeEach((to, from) => authRedirect(to) ?? autoSignInRedirect(to, from) ?? true)
  return router
}
