import { ElMessage } from 'element-plus'
import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { VNode } from 'vue'

import { installDownloadLinks } from './downloads'
import type { DownloadOptions } from './invoke'

vi.mock('element-plus', () => ({ ElMessage: { success: vi.fn(), error: vi.fn(), info: vi.fn() } }))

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

/** The shell's refusal as bridge.js hands it to the page. */
function failure(reason: string, detail = ''): Error {
  return Object.assign(new Error(`${reason}: ${detail}`), { reason, detail })
}

/** A shell download the test ends by hand, with the options the page gave it. */
function heldDownload() {
  let options: DownloadOptions = {}
  let settle: { resolve(name: string): void; reject(reason: unknown): void } | undefined
  const start = (_url: string, _name: string, given?: DownloadOptions) => {
    options = given ?? {}
    return new Promise<string>((resolve, reject) => (settle = { resolve, reject }))
  }
  return {
    start,
    progress: (received: number, total: number) => options.onProgress!(received, total),
    signal: () => options.signal!,
    settle: () => settle!,
  }
}

const trayRows = () => [...document.querySelectorAll('[data-test="download-row"]')]

describe('download links', () => {
  let uninstall = () => {}

  afterEach(() => {
    uninstall()
    delete window.__velmora
    // The tray stays for the page's life, as in the window; the links go.
    for (const anchor of document.querySelectorAll('a')) anchor.remove()
    vi.clearAllMocks()
  })

  function withShell(download: (url: string, name: string, options?: DownloadOptions) => Promise<string>) {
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

    expect(download.mock.calls.map(([url, name]) => [url, name])).toEqual([
      ['http://127.0.0.1:8000/file/7/a', 'report.pdf'],
      ['https://cdn.example/p/%E5%9B%BE.png', '图.png'],
    ])
    await vi.waitFor(() => expect(ElMessage.success).toHaveBeenCalledTimes(2))
    expect(vi.mocked(ElMessage.success).mock.calls[0][0]).toContain('report (1).pdf')
    // Both came at once: no progress was reported, so no tray row was ever shown.
    expect(trayRows()).toEqual([])
  })

  it('offers to show the saved file in its folder, and says so when the desktop cannot', async () => {
    const showDownload = vi.fn(async (name: string) => {
      if (name === 'gone.pdf') throw 'no such file in the Downloads folder'
    })
    window.__velmora = { invoke: vi.fn(), download: vi.fn(async (_url: string, name: string) => name), showDownload }
    uninstall = installDownloadLinks()
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})

    click(link({ href: 'http://127.0.0.1:8000/file/1', download: 'report.pdf' }))
    click(link({ href: 'http://127.0.0.1:8000/file/2', download: 'gone.pdf' }))
    await vi.waitFor(() => expect(ElMessage.success).toHaveBeenCalledTimes(2))
    const toasts = vi.mocked(ElMessage.success).mock.calls.map(([options]) =>
      mount({ render: () => (options as { message: VNode }).message }),
    )
    expect(toasts[0].find('.el-message__content').text()).toBe('已保存到“下载”文件夹: report.pdf')

    await toasts[0].find('[data-test="download-show"]').trigger('click')
    expect(showDownload).toHaveBeenCalledWith('report.pdf')
    expect(ElMessage.error).not.toHaveBeenCalled()
    await toasts[1].find('[data-test="download-show"]').trigger('click')
    await vi.waitFor(() => expect(ElMessage.error).toHaveBeenCalledWith('无法打开“下载”文件夹'))
    logged.mockRestore()
  })

  it('shows a running download with its progress until it is saved, and starts it only once however often it is clicked', async () => {
    const held = heldDownload()
    const download = withShell(held.start)
    const file = link({ href: 'http://127.0.0.1:8000/file/big', download: 'film.mp4' })
    click(file)
    click(file)

    held.progress(1024 * 1024, 4 * 1024 * 1024)
    await vi.waitFor(() => expect(trayRows()).toHaveLength(1))
    expect(trayRows()[0].textContent).toContain('film.mp4')
    held.progress(3 * 1024 * 1024, 4 * 1024 * 1024)
    await vi.waitFor(() =>
      expect(document.querySelector('[data-test="download-amount"]')!.textContent).toBe('75% · 3.0 MB / 4.0 MB'),
    )
    click(file)
    expect(download).toHaveBeenCalledOnce()

    held.settle().resolve('film.mp4')
    await vi.waitFor(() => expect(trayRows()).toEqual([]))
    expect(ElMessage.success).toHaveBeenCalledOnce()
    // Once saved, the link downloads again.
    click(file)
    expect(download).toHaveBeenCalledTimes(2)
  })

  it('shows the size so far when the server gave none', async () => {
    const held = heldDownload()
    withShell(held.start)
    click(link({ href: 'http://127.0.0.1:8000/file/stream', download: 'log.txt' }))
    held.progress(2048, 0)
    await vi.waitFor(() => expect(document.querySelector('[data-test="download-amount"]')?.textContent).toBe('2.0 KB'))
    held.settle().resolve('log.txt')
    await vi.waitFor(() => expect(trayRows()).toEqual([]))
  })

  it('cancels from its row: the shell hears the abort, and the toast says cancelled, not failed', async () => {
    const held = heldDownload()
    withShell(held.start)
    click(link({ href: 'http://127.0.0.1:8000/file/big', download: 'film.mp4' }))
    held.progress(10, 100)
    await vi.waitFor(() => expect(trayRows()).toHaveLength(1))

    document.querySelector<HTMLButtonElement>('[data-test="download-cancel"]')!.click()
    expect(held.signal().aborted).toBe(true)
    held.settle().reject(failure('cancelled', 'the page cancelled the download'))

    await vi.waitFor(() => expect(ElMessage.info).toHaveBeenCalledOnce())
    expect(vi.mocked(ElMessage.info).mock.calls[0][0]).toContain('film.mp4')
    expect(ElMessage.error).not.toHaveBeenCalled()
    expect(trayRows()).toEqual([])
  })

  it.each([
    [failure('status', '404'), '服务器返回 404'],
    [failure('network', 'Could not connect: Connection refused'), '网络连接失败'],
    [failure('folder', 'cannot create /home/u/Downloads: Permission denied'), '无法写入“下载”文件夹'],
    [failure('link', 'only http and https links can be downloaded'), '此链接无法下载'],
    ['unknown shell request', '窗口无法下载此文件'],
  ])('toasts why the shell could not save, in the user\'s language, and logs its particulars: %s', async (refusal, shown) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    withShell(async () => {
      throw refusal
    })
    click(link({ href: 'http://127.0.0.1:8000/file/gone', download: 'gone.txt' }))
    await vi.waitFor(() => expect(ElMessage.error).toHaveBeenCalledOnce())
    expect(vi.mocked(ElMessage.error).mock.calls[0][0]).toBe(`下载失败: ${shown}`)
    expect(ElMessage.success).not.toHaveBeenCalled()
    expect(logged.mock.calls[0]).toContain(refusal)
    logged.mockRestore()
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
