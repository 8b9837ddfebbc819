// A File handed to invoke() crosses the bridge beside the JSON and reaches the file server
// byte for byte, with progress reports, on a signed-in session.
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import {
  launchVelmora,
  makeProfile,
  startDevstack,
  type Devstack,
  type Profile,
  type Velmora,
} from '../src/index.js';
import { signInByPhone, storageItem, waitForRoute } from './page-steps.js';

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
