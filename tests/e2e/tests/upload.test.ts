// A File handed to invoke() crosses the bridge beside the JSON and reaches the file server
// byte for byte, with progress reports, on a signed-in session; an upload that failed while
// the file server was away goes out once when resent; a file message's download link saves the
// file into the user's Downloads folder, never over another file.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import {
  askedLinks,
  builtInPorts,
  freePort,
  installStandInBrowser,
  installStandInFolderOpener,
  launchVelmora,
  makeProfile,
  startDevstack,
  startForwarder,
  waitUntil,
  type Devstack,
  type Profile,
  type TcpForwarder,
  type Velmora,
} from '../src/index.js';
import { startFakeDesktop } from '../src/fake_desktop.js';
import { openConversation, rowSelector, sendFromComposer, waitForMessage } from './im/chat-steps.js';
import { ImPeer, type WireEvent } from './im/im-peer.js';
import { signInByPhone, storageItem, waitForRoute, waitForToast } from './page-steps.js';

// Same generator in the page and here, so the bytes need not cross WebDriver.
const makeBytes = `(size, seed) => {
  const bytes = new Uint8Array(size);
  let state = seed;
  for (let i = 0; i < size; i++) {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    bytes[i] = state & 0xff;
  }
  return bytes;
}`;
const bytesOf = new Function(`return ${makeBytes}`)() as (size: number, seed: number) => Uint8Array;

interface UploadOutcome {
  reply: { success: boolean; data: { success?: boolean; url?: string } | null; error: string | null };
  progress: [number, number][];
  aborted: { success: boolean; error: string | null };
}

describe('upload through the bridge', () => {
  const display = inject('display');
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora | undefined;

  beforeAll(async () => {
    devstack = await startDevstack();
    profile = makeProfile();
  });

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  afterAll(async () => {
    profile?.remove();
    await devstack?.stop();
  });

  it('delivers a File byte-identical to the file server, reporting progress to the total', async () => {
    app = await launchVelmora({ display, profile });
    const { session } = app;
    await signInByPhone(session, '13800138001');
    await waitForRoute(session, '#/Main/Message');
    const cookie = await storageItem(session, 'rong_processed_cookie');
    expect(cookie).toBeTruthy();

    const size = 17 * 1024 * 1024 + 321; // three pieces, under the file server's cap
    const seed = 20261214;
    await session.setScriptTimeout(120_000);
    const outcome = await session.executeAsync<UploadOutcome>(
      `const [size, seed, url, cookie, done] = arguments;
       const file = new File([(${makeBytes})(size, seed)], 'report 1.bin', { type: 'application/octet-stream' });
       const request = (data) => ({ request: { url, method: 'post',
         headers: { 'Content-Type': 'multipart/form-data', Cookie: cookie }, params: {}, data } });
       const progress = [];
       const aborting = new AbortController();
       aborting.abort();
       Promise.all([
         window.__velmora.invoke('api_request', request({ file, userId: 'u1001' }),
           { onProgress: (sent, total) => progress.push([sent, total]) }),
         window.__velmora.invoke('api_request', request({ file, userId: 'u1001' }), { signal: aborting.signal }),
       ]).then(([reply, aborted]) => done({ reply, progress, aborted }), (error) => done({ error: String(error) }));`,
      size,
      seed,
      `http://127.0.0.1:${devstack.ports.file}/file/upload`,
      cookie,
    );

    expect(outcome.reply.success, JSON.stringify(outcome)).toBe(true);
    expect(outcome.reply.data?.success, JSON.stringify(outcome.reply)).toBe(true);
    const stored = new Uint8Array(await (await fetch(outcome.reply.data!.url!)).arrayBuffer());
    expect(stored.length).toBe(size);
    expect(Buffer.compare(Buffer.from(stored), Buffer.from(bytesOf(size, seed)))).toBe(0);

    const [lastSent, total] = outcome.progress.at(-1)!;
    expect(total).toBeGreaterThan(size);
    expect(lastSent).toBe(total);
    outcome.progress.forEach(([sent], index) => {
      if (index > 0) expect(sent).toBeGreaterThan(outcome.progress[index - 1][0]);
    });
    expect(outcome.aborted).toMatchObject({ success: false, error: '请求已取消' });
  });
});

// The page's file server address is compiled in (port 8000): the devstack's file server
// listens elsewhere and a forwarder of the test's own on 8000 stands for the network to it.
describe('an upload that failed while the file server was unreachable', () => {
  const display = inject('display');
  let devstack: Devstack;
  let forwarder: TcpForwarder | undefined;
  let profile: Profile;
  let app: Velmora | undefined;
  let peer: ImPeer;
  let dir: string;

  beforeAll(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-resend-'));
    devstack = await startDevstack({ ...builtInPorts, file: await freePort() });
    forwarder = await startForwarder(builtInPorts.file, devstack.ports.file);
    peer = await ImPeer.signIn(devstack.ports, '13800138001');
    profile = makeProfile();
  }, 60_000);

  afterAll(async () => {
    await app?.close();
    await forwarder?.stop();
    peer?.close();
    profile?.remove();
    await devstack?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('is delivered exactly once by one click on 重新发送 after the file server is back', async () => {
    app = await launchVelmora({ display, profile });
    const { session } = app;
    await signInByPhone(session, '13800138003');
    await waitForRoute(session, '#/Main/Message');
    const lin = { conversationType: 1, targetId: 'u1001' };
    await session.waitFor(rowSelector(lin), 30_000);
    await openConversation(session, lin);

    await forwarder?.stop();
    forwarder = undefined;
    const file = path.join(dir, `report-${Date.now().toString(36)}.txt`);
    writeFileSync(file, 'sent once, after the file server came back\n');
    await (await session.find('input[data-picker="file"]')).type(file);
    const resend = await session.waitFor('message-list .vk-resend', 30_000);

    forwarder = await startForwarder(builtInPorts.file, devstack.ports.file);
    await resend.click();
    const isTheFile = (event: WireEvent) =>
      event.type === 'message' &&
      event.message?.senderUserId === 'u1003' &&
      event.message.messageType === 'RC:FileMsg' &&
      (event.message.content as { name?: string }).name === path.basename(file);
    const delivered = await peer.waitForEvent('the resent file', isTheFile);
    const served = Buffer.from(await (await fetch((delivered.message?.content as { fileUrl: string }).fileUrl)).arrayBuffer());
    expect(served.equals(readFileSync(file))).toBe(true);
    await waitUntil(async () => !(await session.execute<boolean>("return document.querySelector('message-list .vk-resend') !== null;")), 'the failure mark to go');

    // A text sent after it arrives after it: by then any second copy would have arrived too.
    const marker = `after the resend ${Date.now().toString(36)}`;
    await sendFromComposer(session, marker);
    await waitForMessage(session, marker);
    await peer.waitForEvent('the text after the resend', (event) => event.type === 'message' && event.message?.content.content === marker);
    expect(peer.events.filter(isTheFile)).toHaveLength(1);
  });
});

describe('the download link of a file message', () => {
  const display = inject('display');
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora | undefined;
  let dir: string;
  let folderLog: string;

  beforeAll(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-download-'));
    devstack = await startDevstack();
    profile = makeProfile();
    folderLog = installStandInFolderOpener(profile);
  }, 60_000);

  afterAll(async () => {
    await app?.close();
    profile?.remove();
    await devstack?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('saves the file into Downloads with a toast, a second file of the same name beside it as " (1)"', async () => {
    const browserLog = installStandInBrowser(profile);
    app = await launchVelmora({ display, profile });
    const { session } = app;
    await signInByPhone(session, '13800138003');
    await waitForRoute(session, '#/Main/Message');
    await openConversation(session, { conversationType: 1, targetId: 'u1001' });

    const name = `季度 report ${Date.now().toString(36)}.txt`;
    const sent = path.join(dir, name);

    // Sends `contents` as a file message named `name` and clicks its download link as a user.
    const sendAndDownload = async (contents: string, linkCount: number) => {
      writeFileSync(sent, contents);
      await (await session.find('input[data-picker="file"]')).type(sent);
      await waitUntil(
        async () =>
          session.execute<boolean>(
            `const links = document.querySelectorAll('message-list [data-state="sent"] .vk-file-link');
             if (links.length < arguments[0]) return false;
             document.getElementById('newest-download-link')?.removeAttribute('id');
             links[links.length - 1].id = 'newest-download-link';
             return true;`,
            linkCount,
          ),
        `file message ${linkCount} to be sent`,
        30_000,
      );
      await (await session.find('#newest-download-link')).click();
    };
    const waitForSaved = async (savedName: string, contents: string) => {
      const saved = path.join(profile.downloads, savedName);
      await waitUntil(async () => existsSync(saved) && readFileSync(saved, 'utf8') === contents, `${savedName} in Downloads`, 30_000);
      await waitForToast(session, `已保存到“下载”文件夹: ${savedName}`);
    };

    await sendAndDownload('the first report\n', 1);
    await waitForSaved(name, 'the first report\n');

    await sendAndDownload('a second report, same name\n', 2);
    const numbered = name.replace(/\.txt$/, ' (1).txt');
    await waitForSaved(numbered, 'a second report, same name\n');
    expect(readFileSync(path.join(profile.downloads, name), 'utf8')).toBe('the first report\n');
    expect(askedLinks(browserLog)).toEqual([]);
    // The user's files, not the profile's: the permissions the user's umask gives, as velmora inherits it.
    const userMask = process.umask();
    expect(statSync(profile.downloads).mode & 0o777).toBe(0o777 & ~userMask);
    expect(statSync(path.join(profile.downloads, numbered)).mode & 0o777).toBe(0o666 & ~userMask);
  });

  it('shows a saved file in the file manager from its toast, or opens its folder when there is no file manager', async () => {
    const { session } = app!;
    const fileUrl = await session.execute<string>("return document.getElementById('newest-download-link').href;");
    const desktop = await startFakeDesktop();
    try {
      await clickDownloadLink(session, fileUrl, 'shown.txt');
      await waitForToast(session, '已保存到“下载”文件夹: shown.txt');
      await clickNewest(session, '[data-test="download-show"]');
      const shown = await desktop.waitForCall('the file manager to be asked', (call) => call.call === 'ShowItems');
      expect(shown.uris).toEqual([pathToFileURL(path.join(profile.downloads, 'shown.txt')).href]);
    } finally {
      await desktop.stop();
    }

    // The desktop has no file manager on the bus now: the folder opens as folders do.
    await clickDownloadLink(session, fileUrl, 'shown.txt');
    await waitForToast(session, '已保存到“下载”文件夹: shown (1).txt');
    await clickNewest(session, '[data-test="download-show"]');
    await waitUntil(() => askedLinks(folderLog).length > 0, 'the Downloads folder to be opened');
    // GIO hands a local folder over as a path or as a file URI.
    const asked = askedLinks(folderLog).map((link) => (link.startsWith('file:') ? fileURLToPath(link) : link));
    expect(asked.map((folder) => path.resolve(folder))).toEqual([profile.downloads]);

    // A page asking for anything but a saved download's name is refused.
    const refusals = await session.executeAsync<string[]>(
      `const done = arguments[0];
       const settle = (name) => window.__velmora.showDownload(name).then(() => 'shown', String);
       Promise.all(['../../etc/passwd', '.bashrc', 'never-saved.txt'].map(settle)).then(done);`,
    );
    expect(refusals).toEqual([
      'not the name of a saved download',
      'not the name of a saved download',
      'no such file in the Downloads folder',
    ]);
  });

  it('refuses a link that is not http(s), and reports a failed download without leaving a file', async () => {
    const { session } = app!;
    const before = readdirSync(profile.downloads).sort();
    const outcomes = await session.executeAsync<string[]>(
      `const [missing, done] = arguments;
       const settle = (saving) => saving.then((name) => 'saved ' + name, (failure) => failure.reason + ' ' + failure.detail);
       Promise.all([settle(window.__velmora.download('file:///etc/passwd', 'passwd')),
                    settle(window.__velmora.download(missing, 'missing.txt'))]).then(done);`,
      `http://127.0.0.1:${devstack.ports.file}/file/no-such-file`,
    );
    expect(outcomes).toEqual(['link only http and https links can be downloaded', 'status 404']);
    expect(readdirSync(profile.downloads).sort()).toEqual(before);

    // A user clicking such a link reads why in the screen's language.
    await clickDownloadLink(session, `http://127.0.0.1:${devstack.ports.file}/file/no-such-file`, 'missing.txt');
    await waitForToast(session, '下载失败: 服务器返回 404');
    expect(readdirSync(profile.downloads).sort()).toEqual(before);
  });

  it('shows a slow download in the tray with its progress, and cancelling it there stops it and leaves no file', async () => {
    const { session } = app!;
    const before = readdirSync(profile.downloads).sort();
    const slow = await startSlowFileServer(4 * 1024 * 1024);
    try {
      await clickDownloadLink(session, slow.url, 'slow.bin');
      await waitUntil(
        async () =>
          /^\d+% · .+ \/ 4\.0 MB$/.test(
            await session.execute<string>(
              "return document.querySelector('[data-test=\"download-row\"] [data-test=\"download-amount\"]')?.textContent ?? '';",
            ),
          ),
        'the tray to show how far slow.bin is',
      );
      expect(await session.execute<string>("return document.querySelector('[data-test=\"download-row\"]').textContent;")).toContain('slow.bin');

      await (await session.find('[data-test="download-cancel"]')).click();
      await waitForToast(session, '已取消下载: slow.bin');
      await waitUntil(() => slow.isClosed(), 'the download to stop reading');
      expect(await session.execute<number>("return document.querySelectorAll('[data-test=\"download-row\"]').length;")).toBe(0);
      expect(readdirSync(profile.downloads).sort()).toEqual(before);
    } finally {
      await slow.stop();
    }
  });
});

/** Clicks the newest element on screen that `selector` finds, as a user. */
async function clickNewest(session: Velmora['session'], selector: string): Promise<void> {
  await session.execute(
    `document.getElementById('e2e-newest')?.removeAttribute('id');
     const found = document.querySelectorAll(arguments[0]);
     found[found.length - 1].id = 'e2e-newest';`,
    selector,
  );
  await (await session.find('#e2e-newest')).click();
}

/** Puts a download link on the page and clicks it as a user. */
async function clickDownloadLink(session: Velmora['session'], url: string, name: string): Promise<void> {
  await session.execute(
    `document.getElementById('e2e-download-link')?.remove();
     const link = document.createElement('a');
     link.id = 'e2e-download-link';
     link.href = arguments[0];
     link.download = arguments[1];
     link.textContent = 'download';
     link.style.cssText = 'position: fixed; left: 8px; top: 8px; z-index: 9999; background: #fff';
     document.body.append(link);`,
    url,
    name,
  );
  await (await session.find('#e2e-download-link')).click();
}

/** A file server that announces `size` bytes and sends all but the last piece slowly, until the client goes. */
async function startSlowFileServer(size: number) {
  let sent = 0;
  let isClosed = false;
  const server = createHttpServer((_request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': String(size) });
    const piece = Buffer.alloc(32 * 1024, 7);
    const timer = setInterval(() => {
      if (sent + piece.length >= size) return; // never completes on its own
      sent += piece.length;
      response.write(piece);
    }, 50);
    response.on('close', () => {
      clearInterval(timer);
      isClosed = true;
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/slow.bin`,
    isClosed: () => isClosed,
    stop: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
