import { describe, expect, it } from 'vitest'
import { injectFirstScreen } from './prerenderFirstScreen'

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
