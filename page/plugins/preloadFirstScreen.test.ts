import { describe, expect, it } from 'vitest'
import type { OutputBundle, OutputChunk } from 'rollup'
import { screenFiles } from './preloadFirstScreen'

function chunk(fileName: string, imports: string[], css: string[], extra: Partial<OutputChunk> = {}): OutputChunk {
  return {
    type: 'chunk',
    fileName,
    imports,
    isEntry: false,
    facadeModuleId: null,
    moduleIds: [],
    viteMetadata: { importedCss: new Set(css), importedAssets: new Set() },
    ...extra,
  } as OutputChunk
}

function bundleOf(...chunks: OutputChunk[]): OutputBundle {
  return Object.fromEntries(chunks.map((output) => [output.fileName, output]))
}

describe('screenFiles', () => {
  it("lists the screen's chunks once each, and the imports' styles before the importer's, leaving out the entry", () => {
    const bundle = bundleOf(
      chunk('main.js', [], ['assets/index.css'], { isEntry: true }),
      // The screen's chunk also holds a module that a lazy pane of it imports: it has no facade.
      chunk('assets/Login.js', ['assets/button.js', 'assets/input.js', 'main.js'], ['assets/Login.css'], {
        moduleIds: ['/app/src/views/login/useQrLogin.ts', '/app/src/views/Login.vue'],
      }),
      chunk('assets/button.js', ['assets/shared.js', 'main.js'], ['assets/button.css']),
      chunk('assets/input.js', ['assets/shared.js'], ['assets/input.css']),
      chunk('assets/shared.js', [], []),
      chunk('assets/Other.js', ['assets/button.js'], ['assets/Other.css'], { moduleIds: ['/app/src/views/Other.vue'] }),
    )
    expect(screenFiles(bundle, '/src/views/Login.vue')).toEqual({
      scripts: ['assets/Login.js', 'assets/button.js', 'assets/shared.js', 'assets/input.js'],
      styles: ['assets/button.css', 'assets/input.css', 'assets/Login.css'],
    })
  })

  it('fails the build when the screen is no chunk of its own', () => {
    expect(() => screenFiles(bundleOf(chunk('main.js', [], [], { isEntry: true })), '/src/views/Login.vue')).toThrow(
      /Login\.vue/,
    )
  })
})
