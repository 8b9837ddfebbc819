import { ElMessage } from 'element-plus'
import { afterEach, describe, expect, it, vi } from 'vitest'

import { installDownloadLinks } from './downloads'

vi.mock('element-plus', () => ({ ElMessage: { success: vi.fn(), error: vi.fn() } }))

function link(attributes: Record<string, string>, text = 'x'): HTMLAnchorElement {
  const anchor = document.createElement('a')
  for (const [name, value] of Object.entries(attributes)) anchor.setAttribute(name, value)
  anchor.append(document.createElement('span'))
  anchor.firstElementChild!.textContent = text
  document.body.append(anchor)
  return anchor
}

/** Clicks `target` as a user or a script would; returns whether its default was prevented. */
function click(target: Element): boolean {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true })
  target.dispatchEvent(event)
  return event.defaultPrevented
}

describe('download links', () => {
  let uninstall = () => {}

  afterEach(() => {
    uninstall()
    delete window.__velmora
    document.body.replaceChildren()
    vi.clearAllMocks()
  })

  function withShell(download: (url: string, name: string) => Promise<string>) {
    const shellDownload = vi.fn(download)
    window.__velmora = { invoke: vi.fn(), download: shellDownload }
    uninstall = installDownloadLinks()
    return shellDownload
  }

  it('hands an http(s) download link to the shell, also from a click inside it, and toasts the saved name', async () => {
    const download = withShell(async () => 'report (1).pdf')
    const file = link({ href: 'http://127.0.0.1:8000/file/7/a', download: 'report.pdf', target: '_blank' })
    const picture = link({ href: 'https://cdn.example/p/%E5%9B%BE.png', download: '' })

    expect(click(file.firstElementChild!)).toBe(true)
    expect(click(picture)).toBe(true)

    expect(download.mock.calls).toEqual([
      ['http://127.0.0.1:8000/file/7/a', 'report.pdf'],
      ['https://cdn.example/p/%E5%9B%BE.png', '图.png'],
    ])
    await vi.waitFor(() => expect(ElMessage.success).toHaveBeenCalledTimes(2))
    expect(vi.mocked(ElMessage.success).mock.calls[0][0]).toContain('report (1).pdf')
  })

  it('toasts the reason when the shell could not save', async () => {
    withShell(async () => {
      throw 'the server answered 404'
    })
    click(link({ href: 'http://127.0.0.1:8000/file/gone', download: 'gone.txt' }))
    await vi.waitFor(() => expect(ElMessage.error).toHaveBeenCalledOnce())
    expect(vi.mocked(ElMessage.error).mock.calls[0][0]).toContain('the server answered 404')
    expect(ElMessage.success).not.toHaveBeenCalled()
  })

  it.each([
    ['an ordinary web link', { href: 'https://example.com/page' }],
    ['a download of a blob', { href: 'blob:http://localhost/1234', download: 'a.png' }],
    ['a download of a data URL', { href: 'data:text/plain,hi', download: 'a.txt' }],
    ['a download without an address', { download: 'a.txt' }],
  ])('leaves %s to its default', (_, attributes) => {
    const download = withShell(async () => 'unused')
    expect(click(link(attributes))).toBe(false)
    expect(download).not.toHaveBeenCalled()
  })

  it('intercepts nothing outside the native window', () => {
    uninstall = installDownloadLinks()
    expect(click(link({ href: 'http://127.0.0.1:8000/file/7/a', download: 'report.pdf' }))).toBe(false)
  })
})
