// What the login screen does once the user acts: the sign-in requests and their toasts. This
// module loads with the first action, not before the screen is drawn: the request client and
// the UI library's toast come with it.
import { ElMessage } from 'element-plus'
import type { ToastRequest } from './loginForm'

export { signInByEmail, signInByPhone } from './credentialSignIn'

/** A toast whose text keeps its line breaks (a server's reason may span lines). */
export function showToast(toast: ToastRequest): void {
  ElMessage({ ...toast, customClass: 'multi-line-toast' })
}
