// Peak memory of the host process and of WebKit's processes while the page uploads a file of
// 1, 20 and 100 MiB through invoke('api_request') to a loopback server, against each process's
// memory just before. The file is picked through a file input, as a user picks one (disk-backed).
import { createServer } from 'node:http';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { printGrowth, samplePeaks } from '../process_memory.mjs';
import { withWindow } from '../window_run.mjs';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const sizes = (process.env.SIZES_MIB ?? '1,20,100').split(',').map(Number);
const mebibyte = 1024 * 1024;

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

try {
  await withWindow(harness, async ({ app, profile, folder }) => {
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
      const sampling = samplePeaks(harness.processesUsingProfile(profile.dir));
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
      const samples = await sampling.stop();
      if (!reply.success) throw new Error(`upload failed: ${JSON.stringify(reply)}`);
      console.log(`== ${mib} MiB in ${elapsed} ms`);
      printGrowth(samples, mib * mebibyte);
      rmSync(file);
    }
  });
} finally {
  server.close();
}
