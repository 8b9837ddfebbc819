// The page-wide values the conversation screen publishes for the rest of the page.
import type { KitCore } from '@/im/kit'

declare global {
  interface Window {
    /** The signed-in IM user id, once connected. */
    curUser?: string
    /** The kit core, once the conversation screen has been shown. */
    norvik?: KitCore
  }
}

export {}
