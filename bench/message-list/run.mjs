// Builds the bench page, serves it on loopback, opens it in WebKitGTK's MiniBrowser under a
// private Xvfb through WebKitWebDriver, and prints the virtualised list's figures as ratios
// against a list that draws every message, both measured in this run.
import { execFileSync, spawn } from 'node:child_process'
import { createReadStream, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const here = path.dirname(fileURLToPath(import.meta.url))
const pageDir = path.resolve(here, '../../page')
const miniBrowser = process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
const outDir = mkdtempSync(path.join(tmpdir(), 'velmora-bench-list-'))
const children = []

function start(command, args, env = process.env) {
  const child = spawn(command, args, { env, stdio: 'ignore' })
  children.push(child)
  return child
}

function freeDisplay() {
  for (let n = 90; n < 140; n += 1) if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return `:${n}`
  throw new Error('no free X display')
}

async function until(what, check, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs
  for (;;) {
    try {
      const value = await check()
      if (value) return value
    } catch {
      // not up yet
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await new Promise((r) => setTimeout(r, 200))
  }
}

async function webdriver(base, method, route, body) {
  const response = await fetch(`${base}${route}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const json = await response.json()
  if (json.value && json.value.error) throw new Error(`${route}: ${json.value.message}`)
  return json.value
}

/** Resident memory (KiB) of the web processes below a process. */
function webProcessRss(rootPid) {
  const parents = new Map()
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))
    } catch {
      // gone
    }
  }
  const below = (pid) => [...parents].filter(([, parent]) => parent === pid).map(([child]) => child)
  let total = 0
  const queue = [rootPid]
  while (queue.length > 0) {
    const pid = queue.shift()
    for (const child of below(pid)) {
      queue.push(child)
      try {
        const status = readFileSync(`/proc/${child}/status`, 'utf8')
        if (/^Name:\s+WebKitWebProces/m.test(status)) total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0)
      } catch {
        // gone
      }
    }
  }
  return total
}

function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' }
  const server = createServer((request, response) => {
    const file = path.join(dir, path.normalize(new URL(request.url, 'http://x').pathname).replace(/^(\.\.[/\\])+/, ''))
    if (!file.startsWith(dir) || !existsSync(file)) {
      response.writeHead(404).end()
      return
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' })
    createReadStream(file).pipe(response)
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

async function measure(display, pageUrl, variant) {
  const port = 4000 + Math.floor(Math.random() * 20000)
  const env = { ...process.env, DISPLAY: display, WEBKIT_DISABLE_COMPOSITING_MODE: '1', WEBKIT_DISABLE_DMABUF_RENDERER: '1' }
  const driver = start('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], env)
  const base = `http://127.0.0.1:${port}`
  await until('WebKitWebDriver', async () => (await fetch(`${base}/status`)).ok)
  const session = await webdriver(base, 'POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } },
  })
  const sid = session.sessionId
  try {
    await webdriver(base, 'POST', `/session/${sid}/timeouts`, { script: 120_000 })
    await webdriver(base, 'POST', `/session/${sid}/url`, { url: `${pageUrl}?variant=${variant}` })
    const result = await webdriver(base, 'POST', `/session/${sid}/execute/async`, {
      script: 'const done = arguments[arguments.length - 1]; window.benchResult.then(done, (e) => done({ error: String(e) }));',
      args: [],
    })
    if (result.error) throw new Error(result.error)
    return { ...result, rssKiB: webProcessRss(driver.pid) }
  } finally {
    await webdriver(base, 'DELETE', `/session/${sid}`).catch(() => {})
    driver.kill('SIGTERM')
  }
}

try {
  // Built with the page's own tools, so the bench draws with exactly the kit's code.
  execFileSync('npx', ['vite', 'build', here, '--outDir', outDir, '--emptyOutDir', '--base', './', '--logLevel', 'warn'], {
    cwd: pageDir,
    stdio: 'inherit',
  })
  const server = await serve(outDir)
  const pageUrl = `http://127.0.0.1:${server.address().port}/index.html`
  const display = freeDisplay()
  start('Xvfb', [display, '-screen', '0', '1024x768x24', '-nolisten', 'tcp'])
  await until('Xvfb', () => existsSync(`/tmp/.X11-unix/X${display.slice(1)}`))
  const full = await measure(display, pageUrl, 'full')
  const virtual = await measure(display, pageUrl, 'virtual')
  server.close()
  const row = (name, key, digits = 1) =>
    console.log(`${name.padEnd(26)} ${virtual[key].toFixed(digits).padStart(10)} ${full[key].toFixed(digits).padStart(10)}   ratio ${(virtual[key] / full[key]).toFixed(3)}`)
  console.log(`opening a ${virtual.messages}-message conversation: virtualised list vs a list that draws everything`)
  console.log(`${''.padEnd(26)} ${'virtual'.padStart(10)} ${'full'.padStart(10)}`)
  row('time to first paint (ms)', 'firstPaintMs')
  row('DOM elements', 'domNodes', 0)
  row('web process RSS (KiB)', 'rssKiB', 0)
  row('idle frame (ms)', 'idleFrameMs', 2)
  row('scroll frame mean (ms)', 'scrollMeanMs', 2)
  row('scroll frame max (ms)', 'scrollMaxMs', 2)
} finally {
  for (const child of children) child.kill('SIGTERM')
  rmSync(outDir, { recursive: true, force: true })
}
