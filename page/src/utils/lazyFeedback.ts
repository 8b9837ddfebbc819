// The message box and the notifications of the request client. They load with their styles
// when first shown, so that the login screen does not wait for them; toasts stay at hand.
import type { ElMessageBoxOptions, MessageBoxData, NotificationOptionsTyped } from 'element-plus'
import { logError } from './log'

type NotificationKind = 'error' | 'warning'

const loadFeedback = () => import('./feedbackComponents')

let loading: ReturnType<typeof loadFeedback> | null = null

function feedback(): ReturnType<typeof loadFeedback> {
  loading ??= loadFeedback().catch((failure: unknown) => {
    // The next call tries again.
    loading = null
    throw failure
  })
  return loading
}

/** A confirmation box; settles as the library's own does (rejects on cancel or close). */
export async function confirmInBox(message: string, title: string, options: ElMessageBoxOptions): Promise<MessageBoxData> {
  const { ElMessageBox } = await feedback()
  return ElMessageBox.confirm(message, title, options)
}

/** A notification in the top right corner, shown as soon as the library is in. */
export function notify(kind: NotificationKind, options: Partial<NotificationOptionsTyped>): void {
  feedback().then(
    ({ ElNotification }) => ElNotification[kind](options),
    (failure: unknown) => logError('通知组件加载失败:', failure),
  )
}
