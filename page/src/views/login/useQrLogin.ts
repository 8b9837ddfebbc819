// The QR sign-in: load a code, poll its state once a second, sign in when the phone confirms.
import { onBeforeUnmount, ref } from 'vue'
import { isRecord } from '@/platform/decode'
import { decodeLoginResponse, signedInResult } from '@/platform/loginRecords'
import { logDebug } from '@/utils/log'
import { ReadableFailure, readableReason } from '@/utils/failureText'
import { storeSession } from './storeSession'
import { translate } from '@/lang'

// The request client, and the UI library's toasts it shows, load with the first QR request
// rather than with the login screen.
const requestClient = () => import('@/utils/request')

export const QR_WAITING = 0
export const QR_SCANNED = 1
export const QR_CONFIRMED = 2
export const QR_EXPIRED = 3

export const POLL_INTERVAL_MS = 1000
export const MAX_ANSWERED_CHECKS = 300
export const MAX_FAILED_CHECKS = 5

const TEXT_KEY_BY_STATUS: Readonly<Record<number, string>> = {
  [QR_WAITING]: 'login.waitingScan',
  [QR_SCANNED]: 'login.scanned',
  [QR_CONFIRMED]: 'login.confirmed',
  [QR_EXPIRED]: 'login.qrExpired',
}

export interface QrLoginCallbacks {
  /** The QR sign-in stored its session; the screen greets the user and opens the main layout. */
  onSignedIn(): void
  /** A failure the user must see, as a toast text. */
  onError(message: string): void
}

function statusOf(result: unknown): number | undefined {
  if (!isRecord(result)) return undefined
  const status = typeof result.status === 'string' ? Number(result.status) : result.status
  return typeof status === 'number' && Number.isInteger(status) ? status : undefined
}

export function useQrLogin(callbacks: QrLoginCallbacks) {
  const qrUrl = ref('')
  const status = ref(QR_WAITING)
  const textKey = ref(TEXT_KEY_BY_STATUS[QR_WAITING])
  let tempToken: string | undefined
  let timer: ReturnType<typeof setInterval> | undefined
  let count = 0
  let retryCount = 0
  let pendingCheckRound: number | undefined
  // Bumped whenever a code is loaded or polling stops: answers of an older round are stale.
  let round = 0

  function setStatus(next: number): void {
    status.value = next
    textKey.value = TEXT_KEY_BY_STATUS[next] ?? textKey.value
  }

  function stopPolling(): void {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
    count = 0
    round += 1
  }

  function expire(): void {
    stopPolling()
    setStatus(QR_EXPIRED)
  }

  async function signIn(token: string): Promise<void> {
    try {
      const { requestWithCookies } = await requestClient()
      const { envelope, cookies } = await requestWithCookies({
        url: '/user/login_qr',
        method: 'post',
        params: { tempToken: token },
        data: {},
      })
      const result = signedInResult(decodeLoginResponse(envelope))
      if (result === null) {
        const message = typeof envelope.message === 'string' && envelope.message !== '' ? envelope.message : undefined
        callbacks.onError(translate('signIn.qrFailed', { reason: message ?? translate('errors.unexpected') }))
        return
      }
      // Stored like a phone sign-in, so that later business calls carry the new session.
      storeSession(result, cookies, ';')
      callbacks.onSignedIn()
    } catch (rejection) {
      callbacks.onError(translate('signIn.qrFailed', { reason: readableReason('二维码登录失败:', rejection) }))
    }
  }

  function countFailedCheck(): void {
    retryCount += 1
    if (retryCount >= MAX_FAILED_CHECKS) expire()
  }

  function handleAnswer(result: unknown, token: string): void {
    const answered = statusOf(result)
    if (answered === undefined) {
      countFailedCheck()
      return
    }
    setStatus(answered)
    if (answered === QR_CONFIRMED) {
      stopPolling()
      void signIn(token)
    } else if (answered === QR_EXPIRED) {
      stopPolling()
    }
    if (timer === undefined) return
    if (count >= MAX_ANSWERED_CHECKS) expire()
    else count += 1
  }

  async function check(token: string, checkRound: number): Promise<void> {
    pendingCheckRound = checkRound
    try {
      const { get } = await requestClient()
      const envelope = await get('/user/qrcode/check', { params: { tempToken: token } })
      if (checkRound === round) handleAnswer(envelope.result, token)
    } catch {
      if (checkRound === round) countFailedCheck()
    } finally {
      if (pendingCheckRound === checkRound) pendingCheckRound = undefined
    }
  }

  function startPolling(token: string): void {
    stopPolling()
    const pollRound = round
    timer = setInterval(() => {
      // A slow check is not doubled up: one code can never start two sign-ins.
      if (pendingCheckRound === pollRound) return
      void check(token, pollRound)
    }, POLL_INTERVAL_MS)
  }

  /** Requests a new code (tab click or refresh button); an earlier code is replaced. */
  async function load(): Promise<void> {
    stopPolling()
    const loadRound = round
    setStatus(QR_WAITING)
    retryCount = 0
    try {
      const { post } = await requestClient()
      const envelope = await post('/user/qrcode/generate', {})
      if (loadRound !== round) return
      const result = isRecord(envelope.result) ? envelope.result : {}
      if (typeof result.tempToken !== 'string' || typeof result.qrCodeUrl !== 'string') {
        throw typeof envelope.message === 'string' && envelope.message !== '' ? new ReadableFailure(envelope.message) : new Error('incomplete QR code record')
      }
      tempToken = result.tempToken
      qrUrl.value = result.qrCodeUrl
      logDebug('二维码已生成')
      startPolling(tempToken)
    } catch (rejection) {
      if (loadRound !== round) return
      setStatus(QR_EXPIRED)
      callbacks.onError(translate('signIn.qrLoadFailed', { reason: readableReason('获取二维码失败:', rejection) }))
    }
  }

  onBeforeUnmount(stopPolling)

  return { qrUrl, status, textKey, load, stop: stopPolling }
}
