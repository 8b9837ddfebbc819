// The toast that tells how a download ended. Apart from the link handling, which is loaded at
// boot, since the toasts' code is only needed once the user downloads something.
import { ElMessage } from 'element-plus'
import { translate } from '@/lang'

/** `saving` resolves with the name the file was saved under, or rejects with why it was not. */
export async function announceDownload(saving: Promise<string>): Promise<void> {
  try {
    const name = await saving
    ElMessage.success(translate('download.saved', { name }))
  } catch (reason) {
    ElMessage.error(translate('download.failed', { reason: String(reason) }))
  }
}
