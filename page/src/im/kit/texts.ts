// The kit's own words. The page hands its catalogues in (`KitOptions.texts`), so the kit
// speaks the user's language without knowing how the page translates. Until then, and in
// a page that gives none, a text shows as its key, the way a missing catalogue entry does.

export type TextValues = Record<string, string | number>

export interface KitTexts {
  /** The text of `key`, with `{name}` placeholders filled from `values` as plain text. */
  text(key: string, values?: TextValues): string
  /** The BCP 47 language tag that dates are written in. */
  locale(): string
}

const keysOnly: KitTexts = {
  text: (key) => key,
  locale: () => 'zh-CN',
}

let source: KitTexts = keysOnly

export function setKitTexts(texts: KitTexts): void {
  source = texts
}

export function kitText(key: string, values?: TextValues): string {
  return source.text(key, values)
}

export function kitLocale(): string {
  return source.locale()
}
