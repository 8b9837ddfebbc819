import { ref, type Ref } from 'vue'
import { isRecord } from '@/platform/decode'
import { getUserId } from '@/utils/auth'
import { get } from '@/utils/request'

/** The signed-in user's record as the screens use it. */
export interface UserProfile {
  nickname: string
  portraitUri: string
}

export function decodeUserProfile(value: unknown): UserProfile | undefined {
  if (!isRecord(value)) return undefined
  return {
    nickname: typeof value.nickname === 'string' ? value.nickname : '',
    portraitUri: typeof value.portraitUri === 'string' ? value.portraitUri : '',
  }
}

/**
 * Fetches `/user/{id}` for the stored user id once; `profile` keeps `initial` until a
 * record arrives. A failure leaves it as it is: the request client already reacted.
 */
export function useUserProfile(initial: UserProfile): { profile: Ref<UserProfile>; load: () => Promise<void> } {
  const profile = ref<UserProfile>({ ...initial })

  async function load(): Promise<void> {
    const userId = getUserId()
    if (userId === undefined) return
    try {
      const envelope = await get(`/user/${encodeURIComponent(userId)}`)
      const record = decodeUserProfile(envelope.result)
      if (record !== undefined) profile.value = record
    } catch {
      // Shown by the request client already; the screen keeps its initial record.
    }
  }

  return { profile, load }
}
