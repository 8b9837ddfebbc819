// Mounts a screen with the app's plug-ins and a router at the given path.
import { mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { defineComponent, h } from 'vue'
import { RouterView } from 'vue-router'
import { i18n } from '@/lang'
import { createAppRouter } from '@/router'

export async function mountAt(path: string) {
  const router = createAppRouter()
  await router.push(path)
  await router.isReady()
  const wrapper = mount(defineComponent({ render: () => h(RouterView) }), {
    global: { plugins: [ElementPlus, i18n, router] },
    attachTo: document.body,
  })
  return { wrapper, router }
}
