// The bridge's attention calls in the real window: desktop notifications reach the session
// bus's notification server, the unread total reaches the window title and the dock, and a
// click on a notification brings the window back and tells the page.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';

import { afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { startFakeDesktop, type FakeDesktop } from '../src/fake_desktop.js';
import { launchVelmora, listWindows, makeProfile, waitUntil, type Profile, type Velmora } from '../src/index.js';

const launcherUri = 'application://com.norvik.velmora.desktop';

describe('desktop notifications, title and launcher badge', () => {
  const display = inject('display');
  let profile: Profile;
  let desktop: FakeDesktop | undefined;
  let app: Velmora | undefined;
  let other: ChildProcess | undefined;

  beforeAll(() => {
    profile = makeProfile();
    return () => profile.remove();
  });

  afterEach(async () => {
    other?.kill();
    other = undefined;
    await app?.close();
    app = undefined;
    await desktop?.stop();
    desktop = undefined;
  });

  async function start(): Promise<Velmora> {
    desktop = await startFakeDesktop();
    app = await launchVelmora({ display, profile });
    return app;
  }

  const windowTitle = () => listWindows(display).find((window) => window.title.endsWith('velmora'))?.title;

  it('shows, replaces and withdraws a notification per conversation, its body as plain text', async () => {
    const app = await start();
    await app.session.execute(
      `window.__velmora.notify({ tag: '1:alice', title: 'Alice <i>', body: '<b>hi</b> & bye\\nsecond line' });`,
    );
    const first = await desktop!.waitForCall('the first Notify', (call) => call.call === 'Notify');
    expect(first).toMatchObject({
      replaces: 0,
      summary: 'Alice <i>',
      body: '&lt;b&gt;hi&lt;/b&gt; &amp; bye\nsecond line',
      actions: ['default', ''],
      desktopEntry: 'com.norvik.velmora',
    });

    await app.session.execute(`window.__velmora.notify({ tag: '1:alice', title: 'Alice', body: 'again' });`);
    const second = await desktop!.waitForCall('the replacing Notify', (call) => call.body === 'again');
    expect(second).toMatchObject({ id: first.id, replaces: first.id });

    await app.session.execute(`window.__velmora.withdrawNotification('1:alice');`);
    const closed = await desktop!.waitForCall('CloseNotification', (call) => call.call === 'CloseNotification');
    expect(closed).toEqual({ call: 'CloseNotification', id: first.id, known: true });
    expect(desktop!.calls.filter((call) => call.call === 'Notify')).toHaveLength(2);
  });

  it('puts the unread total in the title and on the launcher, and ignores bad calls without throwing', async () => {
    const app = await start();
    await waitUntil(() => windowTitle() === 'velmora', 'the window');

    const thrown = await app.session.execute<string[]>(
      `const thrown = [];
       const hostile = { get tag() { throw new Error('getter'); } };
       for (const call of [
         () => window.__velmora.setUnreadCount(-1),
         () => window.__velmora.setUnreadCount('3'),
         () => window.__velmora.setUnreadCount(10n),
         () => window.__velmora.notify(hostile),
         () => window.__velmora.notify(null),
         () => window.__velmora.withdrawNotification({}),
       ]) {
         try { if (call() !== undefined) thrown.push('returned a value'); } catch (error) { thrown.push(String(error)); }
       }
       window.__velmora.setUnreadCount(3);
       return thrown;`,
    );
    expect(thrown).toEqual([]);
    const shown = await desktop!.waitForCall(
      'the launcher count',
      (call) => call.call === 'LauncherEntry.Update' && call.count === 3,
    );
    expect(shown).toEqual({ call: 'LauncherEntry.Update', uri: launcherUri, count: 3, countVisible: true });
    await waitUntil(() => windowTitle() === '(3) velmora', 'the title with the count');

    const before = desktop!.calls.length;
    await app.session.execute('window.__velmora.setUnreadCount(0);');
    const hidden = await desktop!.waitForCall(
      'the hidden count',
      (call) => call.call === 'LauncherEntry.Update' && call.count === 0,
      before,
    );
    expect(hidden.countVisible).toBe(false);
    await waitUntil(() => windowTitle() === 'velmora', 'the base title');
    // The bad calls reached the desktop as nothing: no notification, no count but 3 and 0.
    expect(desktop!.calls.filter((call) => call.call !== 'LauncherEntry.Update')).toEqual([]);
    expect(desktop!.calls.map((call) => call.count).filter((count) => count !== 3 && count !== 0)).toEqual([]);
  });

  it('a click brings the window back to the front with focus and tells the page the tag', async () => {
    const app = await start();
    await app.session.execute(
      `window.__e2eFocus = [];
       window.__e2eActivated = [];
       addEventListener('focus', () => __e2eFocus.push('focus'));
       addEventListener('blur', () => __e2eFocus.push('blur'));
       addEventListener('velmora:notification-activated', (event) => __e2eActivated.push(event.detail.tag));`,
    );
    const hasFocus = () => app.session.execute<boolean>('return document.hasFocus();');
    await waitUntil(hasFocus, 'the window to have the focus');

    // Another window takes the focus: the page sees it go.
    const xEnv = { ...process.env, DISPLAY: display };
    other = spawn('xmessage', ['-geometry', '+0+0', 'another program'], { env: xEnv });
    await waitUntil(() => listWindows(display).some((window) => window.title === 'xmessage'), 'the other window');
    const otherId = listWindows(display).find((window) => window.title === 'xmessage')!.id;
    execFileSync('xdotool', ['windowfocus', '--sync', String(Number.parseInt(otherId, 16))], { env: xEnv });
    await waitUntil(async () => !(await hasFocus()), 'the page to lose the focus');
    expect(await app.session.execute('return __e2eFocus;')).toEqual(['blur']);

    await app.session.execute(`window.__velmora.notify({ tag: '3:team', title: 'Team', body: 'Bob: ship it' });`);
    const shown = await desktop!.waitForCall('Notify', (call) => call.call === 'Notify');
    desktop!.activate(shown.id!);

    await waitUntil(
      async () => (await app.session.execute<string[]>('return __e2eActivated;')).length > 0,
      'the activation event',
    );
    expect(await app.session.execute('return __e2eActivated;')).toEqual(['3:team']);
    await waitUntil(hasFocus, 'the page to have the focus again');
    // WebKit may report the window's activation and the view's focus as two focus events.
    const [lost, ...back] = await app.session.execute<string[]>('return __e2eFocus;');
    expect(lost).toBe('blur');
    expect(back.length).toBeGreaterThan(0);
    expect(back.every((event) => event === 'focus')).toBe(true);

    // The desktop removed it on the click: a second click, or a made-up one, reaches nobody.
    desktop!.activate(shown.id!);
    await desktop!.waitForCall('the refused click', (call) => call.call === 'unknown command');
    expect(await app.session.execute('return __e2eActivated;')).toEqual(['3:team']);
  });
});
