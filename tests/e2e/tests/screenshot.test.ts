// The page's screenshot button asks the desktop through the XDG desktop portal; here a
// stand-in portal on the run's private session bus answers (or none does).
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, type Profile, type Velmora } from '../src/index.js';
import { velmoraExecutable } from '../src/paths.js';

interface Screenshot {
  name: string;
  type: string;
  size: number;
  sha256: string;
}

// The File takeScreenshot() resolves with, described, or null.
const takeScreenshot = `
  const done = arguments[arguments.length - 1];
  window.__velmora.takeScreenshot().then(async (file) => {
    if (file === null) return done(null);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await file.arrayBuffer()));
    const sha256 = [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
    done({ name: file.name, type: file.type, size: file.size, sha256 });
  }, (error) => done({ error: String(error) }));`;

const fakePortal = path.join(path.dirname(velmoraExecutable()), 'velmora_fake_screenshot_portal');

describe('screenshots through the desktop portal', () => {
  const display = inject('display');
  let dir: string;
  let profile: Profile;
  let app: Velmora | undefined;
  let portal: ChildProcess | undefined;
  let portalOutput = '';

  beforeAll(() => {
    dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-screenshot-'));
    profile = makeProfile();
    return () => {
      rmSync(dir, { recursive: true, force: true });
      profile.remove();
    };
  });

  afterEach(async () => {
    if (portal && portal.exitCode === null) {
      const exited = new Promise((resolve) => portal!.once('exit', resolve));
      portal.kill();
      await exited;
    }
    portal = undefined;
    portalOutput = '';
    await app?.close();
    app = undefined;
  });

  // Resolves once the portal owns its name on the bus.
  async function startPortal(answer: string): Promise<void> {
    portal = spawn(fakePortal, [answer], { stdio: ['ignore', 'pipe', 'inherit'] });
    await new Promise<void>((resolve, reject) => {
      portal!.stdout!.on('data', (chunk: Buffer) => {
        portalOutput += chunk.toString();
        if (portalOutput.includes('ready\n')) resolve();
      });
      portal!.once('exit', () => reject(new Error('the fake portal exited')));
    });
  }

  it('resolves with the PNG the portal saved, asked for interactively over our window', async () => {
    const saved = path.join(dir, 'Screenshot from today.png');
    execFileSync('convert', ['-size', '40x30', 'gradient:red-blue', `png:${saved}`]);
    await startPortal(saved);
    app = await launchVelmora({ display, profile });

    const screenshot = await app.session.executeAsync<Screenshot>(takeScreenshot);

    const bytes = readFileSync(saved);
    expect(screenshot).toEqual({
      name: 'Screenshot from today.png',
      type: 'image/png',
      size: bytes.length,
      sha256: createHash('sha256').update(bytes).digest('hex'),
    });
    expect(portalOutput).toMatch(/^call parent=x11:[0-9a-f]+ interactive=true$/m);
  });

  it('resolves null when the user cancels', async () => {
    await startPortal('--cancel');
    app = await launchVelmora({ display, profile });
    expect(await app.session.executeAsync(takeScreenshot)).toBeNull();
    expect(portalOutput).toContain('interactive=true');
  });

  it('resolves null when the desktop has no portal', async () => {
    app = await launchVelmora({ display, profile });
    expect(await app.session.executeAsync(takeScreenshot)).toBeNull();
  });
});
