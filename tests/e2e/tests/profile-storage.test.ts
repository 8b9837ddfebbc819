// The webview's profile holds the session (the page keeps its token and cookie in local
// storage): only the user may read it, whatever the umask.
import { existsSync, lstatSync, readdirSync } from 'node:fs';
import path from 'node:path';

import { afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, type Profile, type Velmora } from '../src/index.js';

/** Every file and folder below `root` (links are not followed). */
function entriesBelow(root: string): string[] {
  return readdirSync(root, { recursive: true, encoding: 'utf8' })
    .map((name) => path.join(root, name))
    .filter((entry) => !lstatSync(entry).isSymbolicLink());
}

describe('the profile on disk', () => {
  const display = inject('display');
  let profile: Profile;
  let app: Velmora | undefined;

  beforeAll(() => {
    profile = makeProfile();
    return () => profile.remove();
  });

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  it('keeps local storage in folders only the user can enter, its files private from their creation', async () => {
    app = await launchVelmora({ display, profile });
    await app.session.execute("localStorage.setItem('e2e-token', 'secret');");
    const data = path.join(profile.dir, 'data', 'velmora');
    const cache = path.join(profile.dir, 'cache', 'velmora');
    // Closed before WebKit writes anything: what it creates inside cannot be reached.
    expect(lstatSync(data).mode & 0o777).toBe(0o700);
    expect(lstatSync(cache).mode & 0o777).toBe(0o700);
    await app.close();
    app = undefined;
    expect(readdirSync(path.join(data, 'localstorage'))).toContain('velmora_app_0.localstorage');
    const isOpen = (entry: string) => existsSync(entry) && (lstatSync(entry).mode & 0o077) !== 0;
    // Private as WebKit wrote them during the run, not only once the next start tightens them.
    const written = [...entriesBelow(data), ...entriesBelow(cache)];
    expect(written.length).toBeGreaterThan(2);
    expect(written.filter(isOpen)).toEqual([]);

    // The next start finds the session where it was left.
    app = await launchVelmora({ display, profile });
    expect(await app.session.execute("return localStorage.getItem('e2e-token');")).toBe('secret');
  });
});
