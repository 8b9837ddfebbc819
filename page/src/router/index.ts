import { createRouter, createWebHashHistory, type RouteLocationNormalized } from 'vue-router'
import { getToken } from '@/utils/auth'
import { routes } from './routes'

/** Sends a navigation that needs a session to the login screen when no IM token is stored; the token is not validated. */
export function authRedirect(to: RouteLocationNormalized): string | undefined {
  const requiresAuth = to.matched.some((record) => record.meta.requiresAuth === true)
  return requiresAuth && !getToken() ? '/' : undefined
}

export function createAppRouter() {
  const router = createRouter({ history: createWebHashHistory('/'), routes })
  router.beforeEach((to) => authRedirect(to) ?? true)
  return router
}
