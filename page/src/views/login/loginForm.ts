/** The one form record shared by the phone and the e-mail tab; it is sent as typed. */
export interface LoginForm {
  region: string
  phone: string
  password: string
  email?: string
}

export function initialLoginForm(): LoginForm {
  return { region: '86', phone: '', password: '' }
}

export interface Toast {
  type: 'success' | 'error' | 'info'
  message: string
  duration: number
}

/** A toast to show: what it leaves out takes the toast service's defaults. */
export type ToastRequest = Partial<Toast> & Pick<Toast, 'message'>

/** What a sign-in attempt leads to: the toast to show, and whether to open the main layout. */
export interface SignInOutcome {
  isSignedIn: boolean
  toast: Toast
}

export function failure(message: string, duration = 3000): SignInOutcome {
  return { isSignedIn: false, toast: { type: 'error', message, duration } }
}

export function success(message: string): SignInOutcome {
  return { isSignedIn: true, toast: { type: 'success', message, duration: 3000 } }
}
