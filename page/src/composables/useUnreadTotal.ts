// The unread total while the user is signed in: it follows the kit's conversation list and
// goes to the window title and the launcher; leaving the signed-in layout sets it back to 0.
import { onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import { kitCore } from '@/im/kit'
import { setUnreadCount } from '@/platform/desktop'

export function useUnreadTotal(): Ref<number> {
  const total = ref(kitCore.unreadTotal())
  let unsubscribe: (() => void) | null = null

  onMounted(() => {
    unsubscribe = kitCore.changes.on('conversations', () => {
      total.value = kitCore.unreadTotal()
    })
    total.value = kitCore.unreadTotal()
  })
  watch(total, (count) => setUnreadCount(count), { immediate: true })
  onBeforeUnmount(() => {
    unsubscribe?.()
    setUnreadCount(0)
  })
  return total
}
