import { Window } from 'happy-dom'
import { createServer, type InlineConfig, type Plugin } from 'vite'

/** What the drawing module exports (src/firstScreen/render.ts). */
interface FirstScreenDrawing {
  LANGUAGES: readonly string[]
  templateId(language: string): string
  renderFirstScreen(language: string): Promise<string>
  firstScreenScript(entry: string): string
}

export interface DrawnTemplate {
  id: string
  markup: string
}

const MOUNT_POINT = '<div id="app"></div>'
const ENTRY_SCRIPT = /<script type="module" crossorigin src="([^"]+)"><\/script>/g
const MODULE_PRELOAD = /<link rel="modulepreload" crossorigin href="([^"]+)">/g

const fetchOnly = (href: string): string => `<link rel="preload" as="script" crossorigin href="${href}">`

/**
 * Takes the entry script out of index.html and turns every module preload into a plain fetch:
 * compiling the modules would hold up the first paint, so the first screen's script starts the
 * page after it (see render.ts). Returns the page without them and the entry's address.
 */
export function deferModules(html: string): { html: string; entry: string } {
  const entries = [...html.matchAll(ENTRY_SCRIPT)]
  if (entries.length !== 1) throw new Error(`index.html has ${entries.length} entry scripts, not one`)
  const entry = entries[0][1]
  const deferred = html
    .replace(ENTRY_SCRIPT, () => fetchOnly(entry))
    .replace(MODULE_PRELOAD, (_, href: string) => fetchOnly(href))
  return { html: deferred, entry }
}

/**
 * Puts the drawings after the mount point as inert templates, and the script that shows one of
 * them right after: the first paint then has the screen without waiting for any module.
 */
export function injectFirstScreen(html: string, templates: DrawnTemplate[], script: string): string {
  if (!html.includes(MOUNT_POINT)) throw new Error(`index.html has no ${MOUNT_POINT}`)
  const parts = templates.map(({ id, markup }) => `<template id="${id}">${markup}</template>`)
  // Markup of our own components, but a closing script tag in it would still end the script.
  if (script.includes('</')) throw new Error('the first screen script must not contain "</"')
  return html.replace(MOUNT_POINT, () => `${MOUNT_POINT}\n    ${parts.join('\n    ')}\n    <script>${script}</script>`)
}

// The document the components are drawn in, as globals, for as long as the drawing lasts.
const DOCUMENT_GLOBALS = [
  'window',
  'document',
  'navigator',
  'localStorage',
  'location',
  'history',
  'CSS',
  'Node',
  'Element',
  'HTMLElement',
  'SVGElement',
] as const

async function withDocument<T>(draw: () => Promise<T>): Promise<T> {
  const window = new Window({ url: 'http://localhost/' })
  const saved = DOCUMENT_GLOBALS.map((name) => [name, Object.getOwnPropertyDescriptor(globalThis, name)] as const)
  for (const name of DOCUMENT_GLOBALS) {
    Object.defineProperty(globalThis, name, { value: window[name], configurable: true, writable: true })
  }
  try {
    return await draw()
  } finally {
    for (const [name, descriptor] of saved) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor)
      else delete (globalThis as Record<string, unknown>)[name]
    }
    await window.happyDOM.close()
  }
}

/**
 * Draws the first screen at build time, in every language, with the page's own components
 * (loaded through a Vite server configured by `loader`), and puts it into index.html, whose
 * script then starts the page.
 */
export function prerenderFirstScreenPlugin(drawingModule: string, loader: InlineConfig): Plugin {
  let root = process.cwd()
  return {
    name: 'velmora-prerender-first-screen',
    apply: 'build',
    configResolved(config) {
      root = config.root
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html) {
        const server = await createServer({
          ...loader,
          root,
          configFile: false,
          logLevel: 'error',
          appType: 'custom',
          server: { middlewareMode: true, hmr: false, ws: false },
          optimizeDeps: { noDiscovery: true, include: [] },
        })
        try {
          return await withDocument(async () => {
            const drawing = (await server.ssrLoadModule(drawingModule)) as FirstScreenDrawing
            const templates: DrawnTemplate[] = []
            for (const language of drawing.LANGUAGES) {
              templates.push({ id: drawing.templateId(language), markup: await drawing.renderFirstScreen(language) })
            }
            const { html: deferred, entry } = deferModules(html)
            return injectFirstScreen(deferred, templates, drawing.firstScreenScript(entry))
          })
        } finally {
          await server.close()
        }
      },
    },
  }
}
