import type { HtmlTagDescriptor, Plugin } from 'vite'
import type { OutputBundle, OutputChunk } from 'rollup'

/**
 * The files a screen's chunk needs before it can be drawn: its own code, the chunks it imports
 * and their stylesheets, in the order the lazy import itself would load them (a chunk's imports'
 * styles before its own, so that the cascade is the same). The entry is left out: it is
 * loaded already.
 */
export function screenFiles(bundle: OutputBundle, screenModule: string): { scripts: string[]; styles: string[] } {
  const chunks = new Map<string, OutputChunk>()
  for (const output of Object.values(bundle)) {
    if (output.type === 'chunk') chunks.set(output.fileName, output)
  }
  // By the modules it holds: a chunk whose exports other chunks import has no facade module.
  const screen = [...chunks.values()].find((chunk) => chunk.moduleIds.some((id) => id.endsWith(screenModule)))
  if (screen === undefined) throw new Error(`no chunk is built from ${screenModule}`)

  const scripts: string[] = []
  const styles = new Set<string>()
  const seen = new Set<string>()
  const visit = (chunk: OutputChunk): void => {
    if (seen.has(chunk.fileName) || chunk.isEntry) return
    seen.add(chunk.fileName)
    scripts.push(chunk.fileName)
    for (const imported of chunk.imports) {
      const next = chunks.get(imported)
      if (next !== undefined) visit(next)
    }
    for (const style of chunk.viteMetadata?.importedCss ?? []) styles.add(style)
  }
  visit(screen)
  return { scripts, styles: [...styles] }
}

/**
 * Lists the first screen's chunks and stylesheets in index.html, so that the webview fetches
 * them together with the entry instead of after the entry has run and the router asked for
 * the screen. The router's lazy import then finds them loaded.
 */
export function preloadFirstScreenPlugin(screenModule: string): Plugin {
  let base = './'
  return {
    name: 'velmora-preload-first-screen',
    apply: 'build',
    configResolved(config) {
      base = config.base
    },
    transformIndexHtml: {
      order: 'post',
      handler(_html, context) {
        if (context.bundle === undefined) return []
        const { scripts, styles } = screenFiles(context.bundle, screenModule)
        const tags: HtmlTagDescriptor[] = [
          ...styles.map((file) => ({ tag: 'link', attrs: { rel: 'stylesheet', crossorigin: true, href: base + file } })),
          ...scripts.map((file) => ({ tag: 'link', attrs: { rel: 'modulepreload', crossorigin: true, href: base + file } })),
        ].map((tag) => ({ ...tag, injectTo: 'head' as const }))
        return tags
      },
    },
  }
}
