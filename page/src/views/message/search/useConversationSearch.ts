// The search above the conversation list: conversations by name, contacts and groups from
// the business server, and the user's messages at the IM service, newest first. Only the
// answers to the latest query are shown.
import { computed, onScopeDispose, ref, shallowRef, watch } from 'vue'
import { kitCore } from '@/im/kit'
import type { Conversation, Message, Target } from '@/im/lib'
import { logError } from '@/utils/log'
import { FRIEND_KIND, GROUP_KIND } from '@/views/contacts/contactKinds'
import type { Contact } from '@/views/contacts/contacts'
import { matches } from './matchParts'

const TYPING_PAUSE_MS = 250
const MESSAGE_PAGE_SIZE = 20
/** The service refuses longer keywords; a longer text is cut rather than refused. */
export const MAX_KEYWORD_LENGTH = 100

export interface ConversationHit {
  conversation: Conversation
  name: string
}

export interface MessageResults {
  messages: Message[]
  hasMore: boolean
  isLoading: boolean
  hasFailed: boolean
}

const noMessages = (): MessageResults => ({ messages: [], hasMore: false, isLoading: false, hasFailed: false })

export function conversationName(target: Target): string {
  return kitCore.profiles.conversation(target)?.name || target.targetId
}

async function loadOnce(load: () => Promise<Contact[]>): Promise<Contact[]> {
  try {
    return await load()
  } catch (error) {
    logError('搜索: 联系人加载失败:', error)
    return []
  }
}

export function useConversationSearch() {
  const query = ref('')
  const keyword = computed(() => query.value.trim().slice(0, MAX_KEYWORD_LENGTH))
  const friends = ref<Contact[]>([])
  const groups = ref<Contact[]>([])
  // Shallow: the messages go back to the kit as they came, not as reactive proxies (the
  // kit's display hooks clone their content, which a proxy refuses).
  const messageResults = shallowRef<MessageResults>(noMessages())
  /** Profiles arriving change the names the conversations are found by. */
  const profilesVersion = ref(0)
  let areContactsLoaded = false
  let searchNumber = 0
  let typingTimer: ReturnType<typeof setTimeout> | undefined

  const stopFollowingProfiles = kitCore.changes.on('profiles', () => {
    profilesVersion.value += 1
  })
  onScopeDispose(() => {
    stopFollowingProfiles()
    clearTimeout(typingTimer)
  })

  const conversations = computed<ConversationHit[]>(() => {
    void profilesVersion.value
    const wanted = keyword.value
    if (wanted === '') return []
    return kitCore.conversations
      .list()
      .map((conversation) => ({ conversation, name: conversationName(conversation) }))
      .filter((hit) => matches(hit.name, wanted))
  })
  const contacts = computed(() => friends.value.filter((contact) => matches(contact.label, keyword.value)))
  const groupHits = computed(() => groups.value.filter((group) => matches(group.label, keyword.value)))

  /** The friend and group lists, asked for once when the user starts searching. */
  async function loadContacts(): Promise<void> {
    if (areContactsLoaded) return
    areContactsLoaded = true
    ;[friends.value, groups.value] = await Promise.all([loadOnce(FRIEND_KIND.load), loadOnce(GROUP_KIND.load)])
  }

  async function searchMessages(isNextPage: boolean): Promise<void> {
    const wanted = keyword.value
    const number = isNextPage ? searchNumber : ++searchNumber
    if (wanted === '') {
      messageResults.value = noMessages()
      return
    }
    const earlier = isNextPage ? messageResults.value.messages : []
    messageResults.value = { ...messageResults.value, messages: earlier, isLoading: true, hasFailed: false }
    const result = await kitCore.searchMessages({ keyword: wanted, before: earlier.at(-1)?.messageId, count: MESSAGE_PAGE_SIZE })
    if (number !== searchNumber) return
    if (result.code !== 0 || !result.data) {
      logError('搜索消息失败:', result.code, result.msg)
      messageResults.value = { messages: earlier, hasMore: false, isLoading: false, hasFailed: true }
      return
    }
    messageResults.value = { messages: [...earlier, ...result.data.messages], hasMore: result.data.hasMore, isLoading: false, hasFailed: false }
  }

  watch(keyword, (wanted) => {
    clearTimeout(typingTimer)
    searchNumber += 1
    messageResults.value = wanted === '' ? noMessages() : { ...noMessages(), isLoading: true }
    if (wanted === '') return
    void loadContacts()
    typingTimer = setTimeout(() => void searchMessages(false), TYPING_PAUSE_MS)
  })

  function clear(): void {
    query.value = ''
  }

  return {
    query,
    keyword,
    conversations,
    contacts,
    groups: groupHits,
    messageResults,
    loadMoreMessages: () => searchMessages(true),
    clear,
  }
}
