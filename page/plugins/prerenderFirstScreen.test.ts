import { describe, expect, it } from 'vitest'
import { deferModules, injectFirstScreen } from './prerenderFirstScreen'

const page = '<body>\n    <div id="app"></div>\n  </body>'

describe('putting the first screen into index.html', () => {
  it('puts the drawings and then the script right after the mount point', () => {
    const html = injectFirstScreen(page, [{ id: 'first-screen-zh', markup: '<p>$&</p>' }], 'show()')
    expect(html).toBe(
      '<body>\n    <div id="app"></div>\n    <template id="first-screen-zh"><p>$&</p></template>\n    <script>show()</script>\n  </body>',
    )
  })

  it.each([
    ['a page without the mount point', '<body></body>', 'show()'],
    ['a script that would end its own tag', page, 'show("</script>")'],
  ])('refuses %s', (_, html, script) => {
    expect(() => injectFirstScreen(html, [], script)).toThrow()
  })
})

describe('holding the modules back until the first screen is painted', () => {
  const head = [
    '<script type="module" crossorigin src="./main.js"></script>',
    '<link rel="stylesheet" crossorigin href="./assets/index.css">',
    '<link rel="modulepreload" crossorigin href="./assets/Login.js">',
  ].join('\n')

  it('fetches the entry and the preloaded modules without running them, and names the entry', () => {
    expect(deferModules(head)).toEqual({
      entry: './main.js',
      html: [
        '<link rel="preload" as="script" crossorigin href="./main.js">',
        '<link rel="stylesheet" crossorigin href="./assets/index.css">',
        '<link rel="preload" as="script" crossorigin href="./assets/Login.js">',
      ].join('\n'),
    })
  })

  it.each([
    ['no entry', '<link rel="stylesheet" href="./a.css">'],
    ['two entries', `${head}\n<script type="module" crossorigin src="./other.js"></script>`],
  ])('refuses a page with %s', (_, html) => {
    expect(() => deferModules(html)).toThrow(/entry scripts/)
  })
})
