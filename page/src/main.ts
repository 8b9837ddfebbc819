import { createApp } from 'vue'
// Toasts are called from scripts, where the component resolver does not see them: their
// styles come here. Message boxes and notifications bring their own when first shown.
import 'element-plus/es/components/message/style/css'
import App from './App.vue'
import { takeOverFirstScreen } from './firstScreen/takeOver'
import { bootIm, bootImOnFirstAction } from './im_boot'
import { currentLanguage, i18n, loadLanguage } from './lang'
import { installDownloadLinks } from './platform/downloads'
import { createAppRouter, needsSession } from './router'

// Marks of the boot, read by the start-up timeline benchmark.
performance.mark('boot:script')
installDownloadLinks()
const router = createAppRouter()
// Screens behind sign-in talk to the IM layer; by the time a user has signed in it is long set up.
router.beforeEach(async (to) => {
  if (needsSession(to)) await bootIm()
})

// Installing the router starts loading the first screen; the catalogue loads meanwhile.
const app = createApp(App).use(i18n).use(router)
void Promise.all([loadLanguage(currentLanguage()), router.isReady()]).then(() => {
  performance.mark('boot:ready')
  const mountPoint = document.getElementById('app')!
  const handOverEarlyInput = takeOverFirstScreen(mountPoint)
  app.mount(mountPoint)
  handOverEarlyInput()
  performance.mark('boot:mounted')
  bootImOnFirstAction()
})
