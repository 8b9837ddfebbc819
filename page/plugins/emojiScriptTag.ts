import type { Plugin } from 'vite'

const MARKER = '<!-- emoji-script -->'

function escapeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;')
}

/**
 * The script tag for the given address, or nothing when the address is empty. An address
 * without an integrity hash is refused: the file comes from another host and must be checked.
 */
export function emojiScriptTag(url: string, integrity: string): string {
  if (url.trim() === '') return ''
  if (integrity.trim() === '') {
    throw new Error('VITE_EMOJI_SCRIPT_URL is set without VITE_EMOJI_SCRIPT_INTEGRITY')
  }
  // Async so that a slow or unreachable host never holds back the first screen;
  // the integrity hash still makes the webview refuse a changed file.
  return `<script async src="${escapeAttribute(url)}" integrity="${escapeAttribute(integrity)}" crossorigin="anonymous"></script>`
}

/** Replaces the emoji-script marker of index.html from VITE_EMOJI_SCRIPT_URL/_INTEGRITY. */
export function emojiScriptPlugin(): Plugin {
  let tag = ''
  return {
    name: 'velmora-emoji-script',
    configResolved(config) {
      tag = emojiScriptTag(config.env.VITE_EMOJI_SCRIPT_URL ?? '', config.env.VITE_EMOJI_SCRIPT_INTEGRITY ?? '')
    },
    transformIndexHtml(html) {
      return html.replace(MARKER, tag)
    },
  }
}
