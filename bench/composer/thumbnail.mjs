// An image message's thumbnail from a 12 MP JPEG photo: the page's own thumbnail worker
// (createImageBitmap and OffscreenCanvas, the module the page ships) in the real window,
// against `djpeg -scale 1/8 | cjpeg` of the same file in the same run. Also the longest gap
// between the page's animation frames while the worker runs, against the same gap with
// nothing running: the worker must keep the page's thread free.
// Driven through the end-to-end harness (compiled by run.sh); PAGE_DIST names the built page.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { watchFrames } from '../page_probes.mjs';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const rounds = Number(process.env.THUMBNAIL_ROUNDS ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const worker = readdirSync(path.join(process.env.PAGE_DIST, 'assets')).find((name) =>
  /^thumbnail\.worker-.*\.js$/.test(name));
if (!worker) throw new Error('the built page has no thumbnail worker');

const work = mkdtempSync(path.join(tmpdir(), 'velmora-thumbnail-bench-'));
// A photo-like 12 MP JPEG: a gradient with grain, at a camera's usual quality.
const photo = path.join(work, 'photo.jpg');
execFileSync('convert', ['-size', '4000x3000', 'gradient:#3060a0-#e0c080', '-attenuate', '0.4',
  '+noise', 'Gaussian', '-quality', '90', photo]);

// One thumbnail through the worker, as thumbnail.ts asks it, timed on the page, with the
// longest frame gap meanwhile.
const renderInPage = `${watchFrames}
  const [workerUrl, done] = arguments;
  const file = document.getElementById('bench-input').files[0];
  const thumbnails = window.__thumbnailBench ??= new Worker(workerUrl, { type: 'module' });
  const frames = watchFrames();
  const started = performance.now();
  thumbnails.onmessage = (event) => {
    const elapsed = performance.now() - started;
    frames.stop();
    done({ elapsed, frameGap: frames.longestGap, reply: event.data });
  };
  thumbnails.postMessage({ id: 1, file, maxSide: 240 });`;

const idleFrameGap = `
  const [done] = arguments;
  let frameGap = 0;
  let last = performance.now();
  const started = last;
  const frame = (now) => {
    frameGap = Math.max(frameGap, now - last);
    last = now;
    if (now - started < 1000) requestAnimationFrame(frame); else done(frameGap);
  };
  requestAnimationFrame(frame);`;

const xvfb = await harness.startXvfb();
const profile = harness.makeProfile();
const app = await harness.launchVelmora({ display: xvfb.display, profile });
try {
  await app.session.setScriptTimeout(120_000);
  await app.session.execute(
    `const input = document.createElement('input');
     input.type = 'file'; input.id = 'bench-input';
     document.body.appendChild(input);`,
  );
  await (await app.session.find('#bench-input')).type(photo);
  const pageTimes = [];
  const baselineTimes = [];
  const gaps = [];
  const idleGaps = [];
  let reply;
  // One round not counted: the worker starts and the decoder warms up.
  for (let round = -1; round < rounds; round += 1) {
    const started = performance.now();
    const baseline = spawnSync('sh', ['-c', 'djpeg -scale 1/8 "$1" | cjpeg -quality 80', 'sh', photo],
      { maxBuffer: 16 << 20 });
    const baselineMs = performance.now() - started;
    if (baseline.status !== 0 || baseline.stdout.length === 0) throw new Error('djpeg | cjpeg failed');
    const idle = await app.session.executeAsync(idleFrameGap);
    const result = await app.session.executeAsync(renderInPage, `/assets/${worker}`);
    reply = result.reply;
    if (reply.kind !== 'done') throw new Error(`the worker answered ${JSON.stringify(reply)}`);
    if (round < 0) continue;
    baselineTimes.push(baselineMs);
    pageTimes.push(result.elapsed);
    gaps.push(result.frameGap);
    idleGaps.push(idle);
  }
  const page = median(pageTimes);
  const baseline = median(baselineTimes);
  const { thumbnail } = reply;
  console.log(`thumbnail of a ${thumbnail.sourceWidth}x${thumbnail.sourceHeight} JPEG ` +
    `(${statSync(photo).size} bytes) to ${thumbnail.width}x${thumbnail.height}, ` +
    `${Math.round((thumbnail.base64.length * 3) / 4)} bytes (median of ${rounds}):`);
  console.log(`  page worker ${page.toFixed(1)} ms, djpeg -scale 1/8 | cjpeg ${baseline.toFixed(1)} ms, ` +
    `ratio ${(page / baseline).toFixed(2)}`);
  console.log(`  longest frame gap while the worker runs: median ${median(gaps).toFixed(1)} ms, ` +
    `largest ${Math.max(...gaps).toFixed(1)} ms; idle for 1 s: median ${median(idleGaps).toFixed(1)} ms`);
} finally {
  await app.close();
  profile.remove();
  await xvfb.stop();
  rmSync(work, { recursive: true, force: true });
}
