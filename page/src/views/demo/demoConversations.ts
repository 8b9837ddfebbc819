// The made-up conversations the demonstration screens hand to the composer. They are fixed:
// no quote, no owner; only the group screen carries a group record, so that its composer is
// open like in a loaded group where nobody is muted.
import { ConversationType, type Target } from '@/im/lib'

export type DemoScreen =
  | 'WeChatDemo'
  | 'ImagePasteDemo'
  | 'LayoutTestDemo'
  | 'SendOptionsDemo'
  | 'ImageUploadDemo'
  | 'SmartSendDemo'
  | 'EmojiDemo'

export interface DemoConversation extends Target {
  /** Names the conversation on the screen's own cards; the composer does not show it. */
  conversationTitle: string
}

export const demoConversations: Readonly<Record<DemoScreen, DemoConversation>> = {
  WeChatDemo: { conversationType: ConversationType.GROUP, targetId: 'demo_group_123', conversationTitle: '演示群聊' },
  ImagePasteDemo: { conversationType: ConversationType.PRIVATE, targetId: 'demo_user_123', conversationTitle: '图片粘贴演示' },
  LayoutTestDemo: { conversationType: ConversationType.PRIVATE, targetId: 'layout_test_123', conversationTitle: '布局测试' },
  SendOptionsDemo: { conversationType: ConversationType.PRIVATE, targetId: 'send_options_demo_123', conversationTitle: '发送选项演示' },
  ImageUploadDemo: { conversationType: ConversationType.PRIVATE, targetId: 'image_upload_demo_123', conversationTitle: '图片上传演示' },
  SmartSendDemo: { conversationType: ConversationType.PRIVATE, targetId: 'smart_send_demo_123', conversationTitle: '智能发送演示' },
  EmojiDemo: { conversationType: ConversationType.PRIVATE, targetId: 'emoji_demo_123', conversationTitle: 'Emoji发送演示' },
}

/** The screens whose uploads carry the stand-in user id when nobody has connected yet. */
export const screensWithDemoUser: ReadonlySet<DemoScreen> = new Set(['WeChatDemo', 'ImagePasteDemo'])

export const DEMO_USER_ID = 'demo_current_user'

/** The demo group as a loaded group record: nobody muted, so the composer stays open. */
export const demoGroupRecord = { id: 'demo_group_123', name: '演示群聊', isMute: 0 } as const
