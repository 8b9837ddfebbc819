// The send algorithm as plain steps: what a press of Enter hands over, in which order.
// Images go first, one after another, then the text, as a quoted reply or a plain text.
import { TextMessage, type MentionedInfo, type ReferenceMessage, type Target } from '@/im/lib'
import { MessageHandler, type QuotableMessage } from '@/utils/messageHandler'

/** Everything one send takes from the composer at the moment it starts. */
export interface SendSnapshot {
  target: Target
  images: File[]
  text: string
  reference: QuotableMessage | null
  mentionedInfo: MentionedInfo | null
}

export interface SendSteps {
  sendImage(target: Target, file: File): Promise<boolean>
  /** Resolves once handed over; rejects on failure. */
  sendText(target: Target, message: TextMessage): Promise<unknown>
  /** Not awaited: the kit shows a quoted reply's own state. */
  sendQuote(target: Target, body: ReferenceMessage): void
  textFailed(error: unknown): void
  mentionSent(info: MentionedInfo): void
}

export interface SendReport {
  imagesHandedOver: number
  textSent: boolean
}

/** Runs one send; never rejects. */
export async function runSend(snapshot: SendSnapshot, steps: SendSteps): Promise<SendReport> {
  const { target, text } = snapshot
  let imagesHandedOver = 0
  for (const file of snapshot.images) {
    await steps.sendImage(target, file)
    imagesHandedOver += 1
  }
  let textSent = false
  if (text !== '') {
    try {
      if (snapshot.reference) {
        const body = MessageHandler.sendReferenceMessage(target, snapshot.reference, text)
        if (body) steps.sendQuote(target, body)
      } else {
        const content = snapshot.mentionedInfo ? { content: text, mentionedInfo: snapshot.mentionedInfo } : { content: text }
        await steps.sendText(target, new TextMessage(content))
        if (snapshot.mentionedInfo) steps.mentionSent(snapshot.mentionedInfo)
      }
      textSent = true
    } catch (error) {
      steps.textFailed(error)
    }
  }
  return { imagesHandedOver, textSent }
}
