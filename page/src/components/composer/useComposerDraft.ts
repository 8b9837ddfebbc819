// Switching conversations, or leaving the screen and coming back, keeps each one's draft:
// the input's content with its image previews, the pending images and the pending
// mention. Its text also survives a restart.
import { onBeforeUnmount, onMounted, watch, type Ref } from 'vue'
import type { MentionedInfo, Target } from '@/im/lib'
import { DraftStore, draftKey } from './draftStore'
import { setPlainText } from './richInput'
import type { PendingImage, usePendingInput } from './usePendingInput'

interface LiveDraft {
  content: DocumentFragment
  images: PendingImage[]
  mentionedInfo: MentionedInfo | null
  mentionAtPosition: number
}

export interface DraftSources {
  field: Ref<HTMLElement | null>
  input: ReturnType<typeof usePendingInput>
  mentionedInfo: Ref<MentionedInfo | null>
  mentionAtPosition: Ref<number>
  conversation(): Target | null
  userId(): string | undefined
}

const drafts = new DraftStore<LiveDraft>(window.localStorage, (draft) => {
  for (const image of draft.images) URL.revokeObjectURL(image.url)
})

/** Forgets every draft (the user signed out). */
export function forgetAllDrafts(): void {
  drafts.clear()
}

export function useComposerDraft(sources: DraftSources) {
  const { field, input, mentionedInfo, mentionAtPosition } = sources

  function keyOf(target: Target | null): string | null {
    const userId = sources.userId()
    return target && userId ? draftKey(userId, target) : null
  }

  function stash(key: string, root: HTMLElement): void {
    const content = root.ownerDocument.createDocumentFragment()
    content.append(...root.childNodes)
    drafts.keep(key, {
      content,
      images: input.detachImages(),
      mentionedInfo: mentionedInfo.value,
      mentionAtPosition: mentionAtPosition.value,
    })
  }

  function restore(key: string, root: HTMLElement): void {
    const draft = drafts.take(key)
    input.clear()
    mentionedInfo.value = draft?.mentionedInfo ?? null
    mentionAtPosition.value = draft?.mentionAtPosition ?? -1
    if (draft) {
      root.append(draft.content)
      input.pastedImages.value = draft.images
    } else {
      setPlainText(root, drafts.loadText(key))
    }
    input.refresh()
  }

  onMounted(() => {
    const key = keyOf(sources.conversation())
    if (key && field.value) restore(key, field.value)
  })

  onBeforeUnmount(() => {
    const key = keyOf(sources.conversation())
    if (key && field.value) stash(key, field.value)
    else input.clear()
  })

  watch(
    () => keyOf(sources.conversation()),
    (key, previous) => {
      const root = field.value
      if (!root || key === previous) return
      if (previous) stash(previous, root)
      if (key) restore(key, root)
    },
    { flush: 'sync' },
  )

  watch(input.messageContent, (text) => {
    const key = keyOf(sources.conversation())
    if (key) drafts.saveText(key, text)
  })
}
