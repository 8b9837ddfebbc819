// Files handed to the window by the system reach the page as File objects: pasted images
// (WebKitGTK's own paste event carries none) and dropped files (its drop carries none).
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, waitUntil, type Profile, type Velmora } from '../src/index.js';
import { velmoraExecutable } from '../src/paths.js';

interface SeenEvent {
  trusted: boolean;
  files: { name: string; type: string; size: number; text: string }[];
}

// A full-window target that records every paste and drop with the files' contents.
const recordTransfers = `
  const zone = document.createElement('div');
  zone.id = 'transfer-zone';
  zone.contentEditable = 'true';
  zone.style = 'position:fixed;inset:0;z-index:99999;background:#ffd';
  document.body.appendChild(zone);
  window.__seen = [];
  const record = async (event, transfer) => {
    const files = await Promise.all([...transfer.files].map(async (file) => ({
      name: file.name, type: file.type, size: file.size, text: await file.text() })));
    window.__seen.push({ kind: event.type, trusted: event.isTrusted, files });
  };
  zone.addEventListener('paste', (event) => record(event, event.clipboardData));
  zone.addEventListener('dragover', (event) => event.preventDefault());
  zone.addEventListener('drop', (event) => { event.preventDefault(); record(event, event.dataTransfer); });
  zone.focus();`;

async function seen(app: Velmora, kind: string): Promise<SeenEvent[]> {
  return app.session.execute<SeenEvent[]>(
    'return window.__seen.filter((event) => event.kind === arguments[0]);',
    kind,
  );
}

describe('file transfer into the page', () => {
  const display = inject('display');
  const xEnv = { ...process.env, DISPLAY: display };
  let dir: string;
  let profile: Profile;
  let app: Velmora | undefined;
  let helper: ChildProcess | undefined;

  beforeAll(() => {
    dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-files-'));
    profile = makeProfile();
    return () => {
      rmSync(dir, { recursive: true, force: true });
      profile.remove();
    };
  });

  afterEach(async () => {
    helper?.kill();
    helper = undefined;
    await app?.close();
    app = undefined;
  });

  it('gives a pasted clipboard image to the paste event as image.png', async () => {
    const image = path.join(dir, 'clip.png');
    execFileSync('convert', ['-size', '3x2', 'xc:red', `png:${image}`]);
    app = await launchVelmora({ display, profile });
    helper = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', image], {
      env: xEnv,
      stdio: 'ignore',
    });
    await app.session.execute(recordTransfers);
    const zone = await app.session.find('#transfer-zone');
    await zone.click();
    await zone.type('\uE009v');
    await waitUntil(async () => (await seen(app!, 'paste')).some((e) => e.files.length > 0), 'paste');
    const withFiles = (await seen(app, 'paste')).filter((event) => event.files.length > 0);
    expect(withFiles).toHaveLength(1);
    expect(withFiles[0].files).toEqual([
      expect.objectContaining({ name: 'image.png', type: 'image/png' }),
    ]);
    expect(withFiles[0].files[0].size).toBeGreaterThan(0);
  });

  const dragSource = path.join(path.dirname(velmoraExecutable()), 'velmora_drag_source');
  it.skipIf(!existsSync(dragSource))('gives dropped files to a drop event at the drop point', async () => {
    const notes = path.join(dir, 'notes 你好.txt');
    const data = path.join(dir, 'data.json');
    writeFileSync(notes, 'dropped text');
    writeFileSync(data, '{"a":1}');
    app = await launchVelmora({ display, profile });
    await app.session.execute(recordTransfers);
    helper = spawn(dragSource, [notes, data], { env: xEnv, stdio: ['ignore', 'pipe', 'ignore'] });
    await new Promise((resolve) => helper!.stdout!.once('data', resolve));
    // Press on the source window (at x 900), move onto the page, release.
    const xdotool = (...args: string[]) => execFileSync('xdotool', args, { env: xEnv });
    xdotool('mousemove', '1000', '100', 'mousedown', '1');
    for (const x of [990, 950, 800, 600, 420, 400]) xdotool('mousemove', String(x), '300', 'sleep', '0.1');
    xdotool('mouseup', '1');
    await waitUntil(async () => (await seen(app!, 'drop')).some((e) => e.files.length > 0), 'drop');
    const withFiles = (await seen(app, 'drop')).filter((event) => event.files.length > 0);
    expect(withFiles).toHaveLength(1);
    expect(withFiles[0].files).toEqual([
      { name: 'notes 你好.txt', type: 'text/plain', size: 12, text: 'dropped text' },
      { name: 'data.json', type: 'application/json', size: 7, text: '{"a":1}' },
    ]);
  });
});
