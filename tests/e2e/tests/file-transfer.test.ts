// Files handed to the window by the system reach the page as File objects: pasted images
// (WebKitGTK's own paste event carries none) and dropped files (its drop carries none).
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, waitUntil, type Profile, type Velmora } from '../src/index.js';
import { velmoraExecutable } from '../src/paths.js';

interface SeenFile {
  name: string;
  type: string;
  size: number;
  // Small files only.
  text?: string;
  sha256: string;
  // Images only: SHA-256 of the decoded RGBA pixels.
  pixelsSha256?: string;
}

interface SeenEvent {
  trusted: boolean;
  files: SeenFile[];
}

// A full-window target that records every paste and drop with the files' contents.
const recordTransfers = `
  const zone = document.createElement('div');
  zone.id = 'transfer-zone';
  zone.contentEditable = 'true';
  zone.style = 'position:fixed;inset:0;z-index:99999;background:#ffd';
  document.body.appendChild(zone);
  window.__seen = [];
  const hex = async (data) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', data))]
    .map((byte) => byte.toString(16).padStart(2, '0')).join('');
  const pixels = async (file) => {
    const image = await createImageBitmap(file);
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return hex(context.getImageData(0, 0, image.width, image.height).data);
  };
  const describe = async (file) => ({
    name: file.name, type: file.type, size: file.size,
    text: file.size < 1024 ? await file.text() : undefined,
    sha256: await hex(await file.arrayBuffer()),
    pixelsSha256: file.type.startsWith('image/') ? await pixels(file) : undefined,
  });
  // Pushed at once, so an event is counted even while its files are still being read.
  const record = async (event, transfer) => {
    const seen = { kind: event.type, trusted: event.isTrusted, files: [], pending: true };
    window.__seen.push(seen);
    seen.files = await Promise.all([...transfer.files].map(describe));
    seen.pending = false;
  };
  zone.addEventListener('paste', (event) => record(event, event.clipboardData));
  // Keys as the page sees them; a page may cancel the paste keys.
  window.__keys = [];
  window.__cancelPasteKeys = false;
  zone.addEventListener('keydown', (event) => {
    if (['Control', 'Shift'].includes(event.key)) return;
    if (window.__cancelPasteKeys) event.preventDefault();
    window.__keys.push({ key: event.key, ctrl: event.ctrlKey, trusted: event.isTrusted,
      prevented: event.defaultPrevented });
  });
  zone.addEventListener('dragover', (event) => event.preventDefault());
  zone.addEventListener('drop', (event) => { event.preventDefault(); record(event, event.dataTransfer); });
  zone.focus();`;

async function seen(app: Velmora, kind: string): Promise<SeenEvent[]> {
  return app.session.execute<SeenEvent[]>(
    'return window.__seen.filter((event) => event.kind === arguments[0]);',
    kind,
  );
}

const sha256 = (data: Buffer) => createHash('sha256').update(data).digest('hex');

// Every paste event the page saw, once one carrying files has been read to its end.
async function pastesOnceFilesArrive(app: Velmora): Promise<SeenEvent[]> {
  await waitUntil(
    async () =>
      app.session.execute<boolean>(
        `return window.__seen.some((event) =>
           event.kind === 'paste' && !event.pending && event.files.length > 0);`,
      ),
    'a paste carrying files',
  );
  return seen(app, 'paste');
}

// The shell tells the page what the clipboard offers when its owner changes.
async function untilPageSeesClipboard(app: Velmora, offersImage: boolean): Promise<void> {
  await waitUntil(
    async () =>
      (await app.session.execute<boolean>('return window.__velmora.clipboardOffersImage();')) ===
      offersImage,
    `the page to see ${offersImage ? 'an image' : 'no image'} on the clipboard`,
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

  // Screenshots are mostly larger than 1 MB, which X moves in increments; a noise image does
  // not compress, so this PNG is about 5 MB.
  const bigImage = () => {
    const image = path.join(dir, 'noise.png');
    if (!existsSync(image)) {
      execFileSync('convert', ['-size', '1300x1300', 'xc:', '+noise', 'Random', '-depth', '8',
        '-strip', `png:${image}`]);
    }
    return image;
  };
  const clipboardOffersPng = () => {
    try {
      const targets = execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'TARGETS'], {
        env: xEnv,
        stdio: ['ignore', 'pipe', 'ignore'],
      });
      return targets.toString().split('\n').includes('image/png');
    } catch {
      return false;
    }
  };
  const clipboardOwner = path.join(path.dirname(velmoraExecutable()), 'velmora_clipboard_owner');
  const owners = [
    {
      owner: 'xclip',
      // xclip serves the file's bytes, so the page must get them unchanged.
      isByteExact: true,
      async own(image: string) {
        execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', image], {
          env: xEnv,
          stdio: 'ignore',
        });
      },
    },
    {
      owner: 'a GTK program (gtk_clipboard_set_image, as screenshot tools do)',
      // GTK encodes the PNG itself, so only the pixels must match.
      isByteExact: false,
      async own(image: string) {
        helper = spawn(clipboardOwner, [image], { env: xEnv, stdio: ['ignore', 'pipe', 'inherit'] });
        await new Promise((resolve) => helper!.stdout!.once('data', resolve));
      },
    },
  ];
  it.each(owners)(
    'pastes a 5 MB image from $owner as one paste event carrying image.png',
    async ({ own, isByteExact }) => {
      const image = bigImage();
      app = await launchVelmora({ display, profile });
      await own(image);
      await waitUntil(clipboardOffersPng, 'the clipboard to offer image/png');
      await untilPageSeesClipboard(app, true);
      await app.session.execute(recordTransfers);
      // Real keys, as a user presses them: the pointer over the window gives it the keyboard
      // (no window manager), the click focuses the zone.
      execFileSync('xdotool', ['mousemove', '400', '300', 'click', '1', 'key', 'ctrl+v'], {
        env: xEnv,
      });

      const pastes = await pastesOnceFilesArrive(app);
      expect(pastes).toHaveLength(1);
      // The keys reach the page as they were pressed, not cancelled by the shell.
      expect(await app.session.execute('return window.__keys;')).toEqual([
        { key: 'v', ctrl: true, trusted: true, prevented: false },
      ]);
      const [file] = pastes[0].files;
      expect(pastes[0].files).toHaveLength(1);
      expect(file).toMatchObject({ name: 'image.png', type: 'image/png' });
      const bytes = readFileSync(image);
      if (isByteExact) {
        expect(file.size).toBe(bytes.length);
        expect(file.sha256).toBe(sha256(bytes));
      }
      const rgba = execFileSync('convert', [image, '-depth', '8', 'rgba:-'], {
        maxBuffer: 64 << 20,
      });
      expect(file.pixelsSha256).toBe(sha256(rgba));
      // WebKit's own paste, which would read the image a second time, did not run.
      const inserted = await app.session.execute<number>(
        "return document.querySelectorAll('#transfer-zone img').length;",
      );
      expect(inserted).toBe(0);
    },
  );

  it('pastes nothing when the page cancels the paste keys, and from the context menu as from the keys', async () => {
    const image = bigImage();
    app = await launchVelmora({ display, profile });
    await owners[0].own(image);
    await untilPageSeesClipboard(app, true);
    await app.session.execute(recordTransfers);
    const xdotool = (...args: string[]) => execFileSync('xdotool', args, { env: xEnv });
    xdotool('mousemove', '400', '300', 'click', '1');
    await app.session.execute('window.__cancelPasteKeys = true;');
    xdotool('key', 'ctrl+v');
    await waitUntil(
      async () => (await app!.session.execute<unknown[]>('return window.__keys;')).length === 1,
      'the cancelled keydown',
    );
    // Pastes run in the order they were asked for, so a paste from the cancelled keys would
    // arrive before this one.
    await app.session.execute('window.__cancelPasteKeys = false;');
    xdotool('click', '3');
    // The menu opens under the pointer; its Paste item answers to its mnemonic.
    await waitUntil(() => {
      xdotool('key', 'p');
      return app!.session.execute<boolean>(
        "return window.__seen.some((event) => event.kind === 'paste');",
      );
    }, 'a paste from the context menu');

    const pastes = await pastesOnceFilesArrive(app);
    expect(pastes).toHaveLength(1);
    expect(pastes[0].files).toEqual([expect.objectContaining({ name: 'image.png', size: readFileSync(image).length })]);
    expect(await app.session.execute('return window.__keys[0];')).toMatchObject({ key: 'v', prevented: true });
  });

  it('still starts without its web extension, and logs an image paste as failed instead of pasting', async () => {
    // A copy of the executable with no web extension where it looks for one.
    const lone = path.join(dir, 'velmora');
    copyFileSync(velmoraExecutable(), lone);
    app = await launchVelmora({ display, profile, executable: lone });
    expect(app.output()).toContain('the velmora web extension (libvelmora-web-extension.so) is missing');
    await owners[0].own(bigImage());
    await untilPageSeesClipboard(app, true);
    await app.session.execute(recordTransfers);
    execFileSync('xdotool', ['mousemove', '400', '300', 'click', '1', 'key', 'ctrl+v'], { env: xEnv });
    await waitUntil(
      () => app!.output().includes('pasting the image failed: the web process has no velmora web extension'),
      'the failed paste in the log',
    );
    expect(await seen(app, 'paste')).toEqual([]);
  });

  const dragSource = path.join(path.dirname(velmoraExecutable()), 'velmora_drag_source');
  it('gives dropped files to a drop event at the drop point', async () => {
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
      expect.objectContaining({ name: 'notes 你好.txt', type: 'text/plain', size: 12, text: 'dropped text' }),
      expect.objectContaining({ name: 'data.json', type: 'application/json', size: 7, text: '{"a":1}' }),
    ]);
  });
});
