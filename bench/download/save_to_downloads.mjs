// Time from the page's download(url, name) to its answer, with the file complete in Downloads,
// against two floors from the same loopback server in the same run: curl writing the same file
// to the same disk, and the page's own fetch() reading it (WebKit's network path, nothing
// written); medians of a few rounds. Also the peak memory of the window's processes during the
// first round's download, against their memory just before (no fetch has run by then).
import { execFile } from 'node:child_process';
import { rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { promisify } from 'node:util';

import { printGrowth, samplePeaks } from '../process_memory.mjs';
import { withWindow } from '../window_run.mjs';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const sizes = (process.env.SIZES_MIB ?? '1,20,100').split(',').map(Number);
const rounds = Number(process.env.ROUNDS ?? 3);
const mebibyte = 1024 * 1024;
const block = Buffer.alloc(mebibyte, 0x5a);

// GET /<mib> answers that many MiB, written a block at a time as the client takes them.
const server = createServer((request, response) => {
  const mib = Number(request.url.slice(1));
  response.writeHead(200, {
    'Content-Type': 'application/octet-stream',
    'Content-Length': mib * mebibyte,
    'Access-Control-Allow-Origin': '*',
  });
  let sent = 0;
  const more = () => {
    while (sent < mib) {
      sent += 1;
      if (!response.write(block)) return void response.once('drain', more);
    }
    response.end();
  };
  more();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  await withWindow(harness, async ({ app, profile, folder }) => {
    for (const mib of sizes) {
      const url = `${base}/${mib}`;
      const curlTimes = [];
      const fetchTimes = [];
      const windowTimes = [];
      let samples = [];
      for (let round = 0; round < rounds; round++) {
        const copy = path.join(folder, 'curl.bin');
        let started = performance.now();
        // Not synchronously: the server answering it runs in this process.
        await promisify(execFile)('curl', ['-sSf', '-o', copy, url]);
        curlTimes.push(performance.now() - started);
        rmSync(copy);

        const sampling = samplePeaks(harness.processesUsingProfile(profile.dir));
        started = performance.now();
        const outcome = await app.session.executeAsync(
          `const [url, done] = arguments;
           window.__velmora.download(url, 'bench.bin').then((name) => done({ name }), (error) => done({ error: String(error) }));`,
          url,
        );
        windowTimes.push(performance.now() - started);
        const sampled = await sampling.stop();
        if (round === 0) samples = sampled;
        if (!outcome.name) throw new Error(`download failed: ${JSON.stringify(outcome)}`);
        const saved = path.join(profile.downloads, outcome.name);
        if (statSync(saved).size !== mib * mebibyte) throw new Error(`${saved} is incomplete`);
        rmSync(saved);

        const fetched = await app.session.executeAsync(
          `const [url, done] = arguments;
           const started = performance.now();
           fetch(url).then((response) => response.arrayBuffer())
             .then((bytes) => done({ size: bytes.byteLength, elapsed: performance.now() - started }), (error) => done({ error: String(error) }));`,
          url,
        );
        if (fetched.size !== mib * mebibyte) throw new Error(`fetch failed: ${JSON.stringify(fetched)}`);
        fetchTimes.push(fetched.elapsed);
      }
      const curl = median(curlTimes);
      const pageFetch = median(fetchTimes);
      const window = median(windowTimes);
      console.log(
        `== ${mib} MiB (medians of ${rounds}): download ${window.toFixed(0)} ms; curl ${curl.toFixed(0)} ms ` +
          `(${(window / curl).toFixed(2)}x); page fetch ${pageFetch.toFixed(0)} ms (${(window / pageFetch).toFixed(2)}x)`,
      );
      console.log('memory during the first download:');
      printGrowth(samples, mib * mebibyte);
    }
  });
} finally {
  server.close();
}
