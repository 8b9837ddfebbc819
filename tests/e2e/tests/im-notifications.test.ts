// A message arriving while the window is in the background: the real program signed in as
// 陈嘉怡 (u1003), a test peer 林书瑶 (u1001) speaking the IM protocol, and a stand-in
// notification server and dock on the run's session bus.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';

import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { startFakeDesktop, type FakeDesktop } from '../src/fake_desktop.js';
import {
  listWindows,
  startDevstack,
  waitUntil,
  type Devstack,
  type Profile,
  type Velmora,
} from '../src/index.js';
import { rowSelector, waitForMessage, waitForPreview } from './im/chat-steps.js';
import { type ImPeer } from './im/im-peer.js';
import { LIN, ME, startTwoUsers, stopTwoUsers } from './im/two-users.js';

/** The unread total in the window title: "(3) velmora" is 3, "velmora" is 0. */
function unreadInTitle(display: string): number | undefined {
  const title = listWindows(display).find((window) => /^(\(\d+\) )?velmora$/.test(window.title))?.title;
  if (title === undefined) return undefined;
  return Number(/^\((\d+)\)/.exec(title)?.[1] ?? 0);
}

describe('IM: a message while the window is in the background', () => {
  const display = inject('display');
  let devstack: Devstack;
  let desktop: FakeDesktop;
  let profile: Profile;
  let app: Velmora;
  let peer: ImPeer;
  let other: ChildProcess | undefined;
  const stamp = Date.now().toString(36);

  beforeAll(async () => {
    devstack = await startDevstack();
    desktop = await startFakeDesktop();
    ({ peer, profile, app } = await startTwoUsers(display, devstack.ports));
  }, 120_000);

  afterAll(async () => {
    other?.kill();
    await stopTwoUsers({ app, peer, profile });
    await desktop?.stop();
    await devstack?.stop();
  });

  it('notifies once, counts it in the title, and a click opens the conversation', async () => {
    const hasFocus = () => app.session.execute<boolean>('return document.hasFocus();');
    await waitUntil(() => unreadInTitle(display) !== undefined, 'the window title');
    const unreadBefore = unreadInTitle(display)!;

    // The user turns to another program.
    const xEnv = { ...process.env, DISPLAY: display };
    other = spawn('xmessage', ['-geometry', '+0+0', 'another program'], { env: xEnv });
    await waitUntil(() => listWindows(display).some((window) => window.title === 'xmessage'), 'the other window');
    const otherId = listWindows(display).find((window) => window.title === 'xmessage')!.id;
    execFileSync('xdotool', ['windowfocus', '--sync', String(Number.parseInt(otherId, 16))], { env: xEnv });
    await waitUntil(async () => !(await hasFocus()), 'the window to lose the focus');

    const text = `are you there? ${stamp}`;
    await peer.sendText({ conversationType: 1, targetId: ME }, text);
    const shown = await desktop.waitForCall('the notification', (call) => call.call === 'Notify');
    expect(shown).toMatchObject({ summary: '林书瑶', body: text, desktopEntry: 'com.norvik.velmora' });
    await waitUntil(() => unreadInTitle(display) === unreadBefore + 1, 'the title to count the message');
    const badge = await desktop.waitForCall(
      'the launcher count',
      (call) => call.call === 'LauncherEntry.Update' && call.count === unreadBefore + 1,
    );
    expect(badge.countVisible).toBe(true);
    // The list has drawn the message by now: it was notified once, not once per redraw.
    await waitForPreview(app.session, LIN, text);
    expect(desktop.calls.filter((call) => call.call === 'Notify')).toHaveLength(1);

    desktop.activate(shown.id!);
    await waitUntil(
      async () =>
        app.session.execute<boolean>(
          'const row = document.querySelector(arguments[0]); return !!row && row.classList.contains("is-open");',
          rowSelector(LIN),
        ),
      'the conversation to open',
    );
    await waitForMessage(app.session, text);
    await waitUntil(hasFocus, 'the window to have the focus again');
    // Opening it reads the new message (and whatever else was unread there).
    await waitUntil(() => unreadInTitle(display)! <= unreadBefore, 'the title without the read message');
  });
});
