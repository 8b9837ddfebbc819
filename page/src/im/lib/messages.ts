// Message classes: what a caller builds and hands to `sendMessage`.
import { MessageType } from './constants'

export interface MentionedInfo {
  type: number
  userIdList: string[]
  mentionedContent?: string
}

export interface TextContent {
  content: string
  mentionedInfo?: MentionedInfo
  [key: string]: unknown
}

export interface ImageContent {
  /** The thumbnail, Base64 JPEG without a data-URL prefix. */
  content: string
  imageUri: string
  thumWidth?: number
  thumHeight?: number
  [key: string]: unknown
}

export interface FileContent {
  name: string
  size: number
  type: string
  fileUrl?: string | null
  file?: unknown
  [key: string]: unknown
}

export interface ReferenceContent {
  referMsgUserId: string
  referMsg: { content: string; messageType: string }
  referMsgUid: string
  content: string
  objName: string
  [key: string]: unknown
}

export class BaseMessage<C extends Record<string, unknown> = Record<string, unknown>> {
  constructor(
    readonly messageType: string,
    readonly content: C,
    readonly isPersisted = true,
    readonly isCounted = true,
  ) {}
}

export class TextMessage extends BaseMessage<TextContent> {
  constructor(content: TextContent) {
    super(MessageType.TEXT, content)
  }
}

export class ImageMessage extends BaseMessage<ImageContent> {
  constructor(content: ImageContent) {
    super(MessageType.IMAGE, content)
  }
}

export class FileMessage extends BaseMessage<FileContent> {
  constructor(content: FileContent) {
    super(MessageType.FILE, content)
  }
}

export class ReferenceMessage extends BaseMessage<ReferenceContent> {
  constructor(content: ReferenceContent) {
    super(MessageType.REFERENCE, content)
  }
}

export type MessageClass = new (content: Record<string, unknown>) => BaseMessage

/** Makes the class of a custom message type, persisted and counted as given. */
export function defineMessageClass(messageType: string, isPersisted: boolean, isCounted: boolean): MessageClass {
  return class extends BaseMessage {
    constructor(content: Record<string, unknown>) {
      super(messageType, content, isPersisted, isCounted)
    }
  }
}

/**
 * The content as it travels: a round trip through JSON, where file objects, which the
 * caller may keep in the content for its own use, carry nothing and are left out.
 */
export function toWireContent(content: Record<string, unknown>): Record<string, unknown> {
  const wire: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(content)) {
    if (typeof Blob !== 'undefined' && value instanceof Blob) continue
    if (value !== undefined) wire[key] = value
  }
  return JSON.parse(JSON.stringify(wire)) as Record<string, unknown>
}
