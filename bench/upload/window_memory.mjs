// Peak memory of the host process and of WebKit's processes while the page uploads a file of
// 1, 20 and 100 MiB through invoke('api_request') to a loopback server, against each process's
// memory just before. The file is picked through a file input, as a user picks one (disk-backed).
import { createServer } from 'node:http';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const sizes = (process.env.SIZES_MIB ?? '1,20,100').split(',').map(Number);
const mebibyte = 1024 * 1024;

// Resident and unique (private) memory of one process, in bytes.
function memoryOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0) * 1024;
    const name = readFileSync(`/proc/${pid}/comm`, 'latin1').trim();
    return { name, rss: field('Rss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return undefined;
  }
}

const server = createServer((request, response) => {
  let received = 0;
  request.on('data', (chunk) => (received += chunk.length));
  request.on('end', () => {
    response.setHeader('Content-Type', 'application/json');
    response.end(JSON.stringify({ success: true, url: `http://files/${received}` }));
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const uploadUrl = `http://127.0.0.1:${server.address().port}/file/upload`;

const folder = mkdtempSync(path.join(tmpdir(), 'velmora-upload-window-'));
const xvfb = await harness.startXvfb();
const profile = harness.makeProfile();
const app = await harness.launchVelmora({ display: xvfb.display, profile });
try {
  await app.session.setScriptTimeout(600_000);
  for (const mib of sizes) {
    const file = path.join(folder, `upload-${mib}.bin`);
    const block = Buffer.alloc(mebibyte, 0x5a);
    writeFileSync(file, Buffer.concat(Array.from({ length: mib }, () => block)));
    await app.session.execute(
      `document.getElementById('bench-input')?.remove();
       const input = document.createElement('input');
       input.type = 'file'; input.id = 'bench-input';
       document.body.appendChild(input);`,
    );
    await (await app.session.find('#bench-input')).type(file);
    const pids = harness.processesUsingProfile(profile.dir);
    const before = new Map(pids.map((pid) => [pid, memoryOf(pid)]));
    const peak = new Map(pids.map((pid) => [pid, { ...before.get(pid) }]));
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        for (const pid of pids) {
          const now = memoryOf(pid);
          const top = peak.get(pid);
          if (now && top) {
            top.rss = Math.max(top.rss, now.rss);
            top.uss = Math.max(top.uss, now.uss);
          }
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    })();
    const started = Date.now();
    const reply = await app.session.executeAsync(
      `const [url, done] = arguments;
       const file = document.getElementById('bench-input').files[0];
       window.__velmora.invoke('api_request', { request: { url, method: 'post',
         headers: { 'Content-Type': 'multipart/form-data' }, params: {},
         data: { file, userId: 'bench' } } }).then(done, (error) => done({ error: String(error) }));`,
      uploadUrl,
    );
    const elapsed = Date.now() - started;
    sampling = false;
    await sampler;
    if (!reply.success) throw new Error(`upload failed: ${JSON.stringify(reply)}`);
    console.log(`== ${mib} MiB in ${elapsed} ms`);
    for (const pid of pids) {
      const start = before.get(pid);
      const top = peak.get(pid);
      if (!start || !top) continue;
      const growth = (bytes) => (bytes / mebibyte).toFixed(1);
      console.log(
        `${start.name.padEnd(16)} RSS ${growth(start.rss)} -> ${growth(top.rss)} MiB ` +
          `(+${growth(top.rss - start.rss)}, ${((top.rss - start.rss) / (mib * mebibyte)).toFixed(2)}x file), ` +
          `USS +${growth(top.uss - start.uss)} MiB`,
      );
    }
    rmSync(file);
  }
} finally {
  await app.close();
  profile.remove();
  await xvfb.stop();
  server.close();
  rmSync(folder, { recursive: true, force: true });
}
