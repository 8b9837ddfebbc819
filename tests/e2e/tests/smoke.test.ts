// The real executable under Xvfb: window, bridge, router fallback, persistent local storage.
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { createServer as createTcpServer, type AddressInfo } from 'node:net';

import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import {
  launchVelmora,
  listWindows,
  makeProfile,
  processesUsingProfile,
  waitUntil,
  windowProperty,
  installStandInBrowser,
  askedLinks,
  type Profile,
  type Velmora,
} from '../src/index.js';

/** A link on top of the page, big enough to click. */
async function addLink(app: Velmora, id: string, href: string, target: string): Promise<void> {
  await app.session.execute(
    `const [id, href, target] = arguments;
     const link = document.createElement('a');
     Object.assign(link, { id, href, target, textContent: id });
     link.style = 'display:block;position:relative;z-index:99999;font-size:30px';
     document.body.prepend(link);`,
    id,
    href,
    target,
  );
}

interface RecordedRequest {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
}

describe('velmora smoke', () => {
  const display = inject('display');
  let server: Server;
  let serverUrl = '';
  const requests: RecordedRequest[] = [];
  let profile: Profile;
  let app: Velmora | undefined;

  beforeAll(async () => {
    server = createServer((request, response) => {
      requests.push({ method: request.method ?? '', url: request.url ?? '', headers: request.headers });
      response.setHeader('content-type', 'application/json');
      response.setHeader('set-cookie', 'session=abc; Path=/');
      response.end(JSON.stringify({ code: 200, result: { greeting: '你好' }, message: 'ok' }));
    });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    serverUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    profile = makeProfile();
  });

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  afterAll(async () => {
    await new Promise((resolve) => server.close(resolve));
    profile.remove();
  });

  it('opens one 800x600 window titled velmora showing the page, whatever the arguments', async () => {
    app = await launchVelmora({ display, profile, args: ['--help', 'https://example.com/'] });
    // GTK also names its hidden 10x10 client-leader window after the program.
    const windows = listWindows(display).filter(
      (window) => window.title === 'velmora' && window.width > 10,
    );
    expect(windows).toEqual([
      { id: expect.any(String), title: 'velmora', width: 800, height: 600 },
    ]);
    expect(windowProperty(display, windows[0].id, '_NET_WM_ICON')).toContain('Icon (32 x 32)');
    expect(windowProperty(display, windows[0].id, 'WM_CLASS')).toContain('"velmora"');
    expect(await app.session.title()).toBe('Velmora');
    expect(await app.session.url()).toMatch(/^velmora:\/\/app\//);
    await app.saveScreenshot('smoke-window');
  });

  it('runs api_request from the page against a loopback server', async () => {
    app = await launchVelmora({ display, profile });
    const reply = await app.invoke('api_request', {
      request: {
        url: `${serverUrl}/hello`,
        method: 'get',
        headers: { 'X-Test': 'yes' },
        params: { q: 'a b' },
        data: null,
      },
    });
    expect(reply.ok).toBe(true);
    expect(reply.value).toMatchObject({
      success: true,
      data: { code: 200, result: { greeting: '你好' }, message: 'ok' },
      cookies: ['session=abc; Path=/'],
    });
    expect(requests.at(-1)).toMatchObject({ method: 'GET', url: '/hello?q=a+b' });
    expect(requests.at(-1)?.headers['x-test']).toBe('yes');
  });

  it('settles 200 calls in flight while one of them never gets an answer', async () => {
    const silent = createTcpServer(() => undefined); // accepts, never answers
    await new Promise<void>((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const silentUrl = `http://127.0.0.1:${(silent.address() as AddressInfo).port}/`;
    app = await launchVelmora({ display, profile });
    const settled = await app.session.executeAsync<{ resolved: number }>(
      `const [serverUrl, silentUrl, done] = arguments;
       const call = (url) => window.__velmora.invoke('api_request', {
         request: { url, method: 'get', headers: {}, params: {}, data: null } });
       call(silentUrl);
       const replies = Array.from({ length: 199 }, (_, i) => call(serverUrl + '/n' + i));
       Promise.allSettled(replies).then((results) => done({
         resolved: results.filter((result) => result.status === 'fulfilled' && result.value.success).length }));`,
      serverUrl,
      silentUrl,
    );
    expect(settled.resolved).toBe(199);
    expect(requests.filter((request) => /^\/n\d+$/.test(request.url))).toHaveLength(199);
    silent.close();
  });

  it('rejects unknown commands and bad arguments with the bridge texts', async () => {
    app = await launchVelmora({ display, profile });
    expect(await app.invoke('API_REQUEST', {})).toEqual({
      ok: false,
      value: 'Command API_REQUEST not found',
    });
    // A NUL does not cut the name short into a known one.
    expect(await app.invoke('api_request\u0000x', {})).toEqual({
      ok: false,
      value: 'Command api_request\u0000x not found',
    });
    expect(await app.invoke('api_request', {})).toEqual({
      ok: false,
      value:
        'invalid args `request` for command `api_request`: command api_request missing required key request',
    });
    // A caller without the bridge's token (anything but bridge.js itself) is turned away.
    const forged = await app.session.executeAsync<{ ok: boolean }>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.velmora
         .postMessage({ name: 'api_request', args: '{}' }).then(done);`,
    );
    expect(forged.ok).toBe(false);
    // Nor can a page script take or make up pasted images: the web extension's registration
    // function was bridge.js's, which took it off the window before any page script ran.
    expect(await app.session.execute("return '__velmoraRegisterPasteReceiver' in window;")).toBe(
      false,
    );
  });

  it('stays on its own origin when the page tries to leave it', async () => {
    const opened = installStandInBrowser(profile);
    app = await launchVelmora({ display, profile });
    await app.session.execute("location.href = 'https://example.com/';");
    await app.session.execute("window.open('file:///etc/passwd');");
    // Navigations are decided in order: once a later click has reached the browser, the
    // script's attempts above have been decided too.
    await addLink(app, 'later', 'https://example.com/clicked', '');
    await (await app.session.find('#later')).click();
    await waitUntil(() => askedLinks(opened).length > 0, 'the browser to be asked');
    expect(askedLinks(opened)).toEqual(['https://example.com/clicked']);
    expect(await app.session.url()).toMatch(/^velmora:\/\/app\//);
    expect(await app.session.execute('return typeof window.__velmora;')).toBe('object');
  });

  it('opens clicked web links in the system browser, and nothing else', async () => {
    const opened = installStandInBrowser(profile);
    app = await launchVelmora({ display, profile });
    // The refused link goes first: navigations are decided in order, so once the browser has
    // been asked for both later ones, the file link has been decided too.
    for (const [id, href, target] of [
      ['file', 'file:///etc/hostname', ''],
      ['blank', 'https://example.com/new', '_blank'],
      ['same', 'http://example.com/same', ''],
    ]) {
      await addLink(app, id, href, target);
    }
    for (const id of ['file', 'blank', 'same']) await (await app.session.find(`#${id}`)).click();
    await waitUntil(() => askedLinks(opened).length >= 2, 'the browser to be asked twice');
    expect(askedLinks(opened).sort()).toEqual(['http://example.com/same', 'https://example.com/new']);
    expect(await app.session.url()).toMatch(/^velmora:\/\/app\//);
  });

  it('exits when the window closes, even with a request still waiting', async () => {
    const silent = createTcpServer(() => undefined); // accepts, never answers
    await new Promise<void>((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const silentUrl = `http://127.0.0.1:${(silent.address() as AddressInfo).port}/`;
    app = await launchVelmora({ display, profile });
    await app.session.execute(
      'window.__velmora.invoke(arguments[0], arguments[1]);',
      'api_request',
      { request: { url: silentUrl, method: 'get', headers: {}, params: {}, data: null } },
    );
    expect(processesUsingProfile(profile.dir).length).toBeGreaterThan(0);
    await app.close(); // waits for every process of the profile to exit
    app = undefined;
    expect(processesUsingProfile(profile.dir)).toEqual([]);
    silent.close();
  });

  it('serves the entry page for a path that names no file', async () => {
    app = await launchVelmora({ display, profile });
    const fetched = await app.session.executeAsync<{ status: number; isEntry: boolean }>(
      `const done = arguments[arguments.length - 1];
       Promise.all([fetch('/Main/Friend'), fetch('/index.html')])
         .then(async ([route, entry]) => done({
           status: route.status, isEntry: (await route.text()) === (await entry.text()) }));`,
    );
    expect(fetched).toEqual({ status: 200, isEntry: true });

    // Opened directly, the route loads the whole page again, bridge included.
    await app.session.execute("location.assign('/Main/Friend');");
    await waitUntil(
      async () =>
        app!.session.execute<boolean>(
          "return location.pathname === '/Main/Friend' && document.readyState === 'complete' && " +
            "typeof window.__velmora === 'object' && document.title === 'Velmora';",
        ),
      'the entry page at /Main/Friend',
    );
  });

  it('keeps local storage across a restart with the same profile', async () => {
    app = await launchVelmora({ display, profile });
    await app.session.execute("localStorage.setItem('e2e-survives', 'yes');");
    await app.close();
    app = await launchVelmora({ display, profile });
    expect(await app.session.execute("return localStorage.getItem('e2e-survives');")).toBe('yes');

    const fresh = makeProfile();
    await app.close();
    app = await launchVelmora({ display, profile: fresh });
    expect(await app.session.execute("return localStorage.getItem('e2e-survives');")).toBeNull();
    await app.close();
    fresh.remove();
  });
});
