// A message arriving while the window is in the background: the real program signed in as
// 陈嘉怡 (u1003), a test peer 林书瑶 (u1001) speaking the IM protocol, and a stand-in
// notification server and dock on the run's session bus.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';

import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { startFakeDesktop, type DesktopCall, type FakeDesktop } from '../src/fake_desktop.js';
import {
  listWindows,
  startDevstack,
  waitUntil,
  type Devstack,
  type Profile,
  type Velmora,
} from '../src/index.js';
import { openConversation, rowSelector, waitForMessage, waitForPreview } from './im/chat-steps.js';
import { ImPeer } from './im/im-peer.js';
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
  /** The signed-in user on a second connection, to ask the service what it counts. */
  let me: ImPeer;
  let other: ChildProcess | undefined;
  const stamp = Date.now().toString(36);

  beforeAll(async () => {
    devstack = await startDevstack();
    desktop = await startFakeDesktop();
    ({ peer, profile, app } = await startTwoUsers(display, devstack.ports));
    me = await ImPeer.signIn(devstack.ports, '13800138003');
  }, 120_000);

  afterAll(async () => {
    other?.kill();
    await stopTwoUsers({ app, peer, profile });
    me?.close();
    await desktop?.stop();
    await devstack?.stop();
  });

  const hasFocus = () => app.session.execute<boolean>('return document.hasFocus();');
  const xEnv = () => ({ ...process.env, DISPLAY: display });

  /** The user turns to another program, which takes the focus. */
  async function lookAway(): Promise<void> {
    if (other === undefined) {
      other = spawn('xmessage', ['-geometry', '+0+0', 'another program'], { env: xEnv() });
      await waitUntil(() => listWindows(display).some((window) => window.title === 'xmessage'), 'the other window');
    }
    const otherId = listWindows(display).find((window) => window.title === 'xmessage')!.id;
    execFileSync('xdotool', ['windowfocus', '--sync', String(Number.parseInt(otherId, 16))], { env: xEnv() });
    await waitUntil(async () => !(await hasFocus()), 'the window to lose the focus');
  }

  it('notifies once, counts it in the title, and a click opens the conversation', async () => {
    await waitUntil(() => unreadInTitle(display) !== undefined, 'the window title');
    const unreadBefore = unreadInTitle(display)!;

    await lookAway();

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

  it('leaves a message in the open conversation unread while the window is away, and reads it when the user looks again', async () => {
    await openConversation(app.session, LIN);
    await waitUntil(hasFocus, 'the window to have the focus');
    await waitUntil(() => unreadInTitle(display) !== undefined, 'the window title');
    const unreadBefore = unreadInTitle(display)!;
    const unreadAtService = async () => {
      const { conversation } = await me.request<{ conversation: { unreadMessageCount: number } }>('getConversation', LIN);
      return conversation.unreadMessageCount;
    };
    // Opening read the conversation; its mark reaches the service a moment later.
    await waitUntil(async () => (await unreadAtService()) === 0, 'the read mark of the opening at the service');
    await lookAway();

    const text = `still there? ${stamp}`;
    const notifiedBefore = desktop.calls.length;
    await peer.sendText({ conversationType: 1, targetId: ME }, text);
    await waitForMessage(app.session, text);
    const isNotified = (call: DesktopCall) => call.call === 'Notify' && call.body === text;
    const shown = await desktop.waitForCall('the notification', isNotified, notifiedBefore);
    await waitUntil(() => unreadInTitle(display) === unreadBefore + 1, 'the title to count the message');
    // Not read behind the user's back: the service still counts it unread for this user.
    expect(await unreadAtService()).toBe(1);

    // The user comes back to the window: the message is read, here and at the service.
    const velmoraId = listWindows(display).find((window) => /velmora$/.test(window.title))!.id;
    execFileSync('xdotool', ['windowfocus', '--sync', String(Number.parseInt(velmoraId, 16))], { env: xEnv() });
    await waitUntil(hasFocus, 'the window to have the focus again');
    await waitUntil(() => unreadInTitle(display) === unreadBefore, 'the title without the read message');
    await waitUntil(async () => (await unreadAtService()) === 0, 'the read mark at the service');
    const isWithdrawn = (call: DesktopCall) => call.call === 'CloseNotification' && call.id === shown.id;
    await desktop.waitForCall('the notification withdrawn', isWithdrawn, notifiedBefore);
  });
});
