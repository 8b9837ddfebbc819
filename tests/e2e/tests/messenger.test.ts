// A messenger kept open all day, in the real window: auto sign-in across a restart, signing
// out (the old session is dead on the server), the unread count in the window title, and
// the message search. The program is signed in as 陈嘉怡 (u1003); a test peer speaks the IM
// protocol as 林书瑶 (u1001).
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, listWindows, makeProfile, startDevstack, waitUntil, type Devstack, type Profile, type Velmora } from '../src/index.js';
import { openConversation, rowSelector } from './im/chat-steps.js';
import { ImPeer } from './im/im-peer.js';
import {
  businessUrl,
  click,
  clickWhenShown,
  routeOf,
  signInByPhone,
  storageItem,
  typeInto,
  waitForLoginScreen,
  waitForRoute,
} from './page-steps.js';

const LIN = { conversationType: 1, targetId: 'u1001' };
const ME = { conversationType: 1, targetId: 'u1003' };
const MY_PHONE = '13800138003';

describe('messenger: staying signed in, signing out, the unread title, search', () => {
  const display = inject('display');
  let devstack: Devstack;
  let peer: ImPeer;
  let profile: Profile;
  let app: Velmora | undefined;
  const stamp = Date.now().toString(36);

  beforeAll(async () => {
    devstack = await startDevstack();
    peer = await ImPeer.signIn(devstack.ports, '13800138001');
  }, 60_000);

  afterAll(async () => {
    peer?.close();
    await devstack?.stop();
  });

  afterEach(async () => {
    await app?.close();
    app = undefined;
    profile?.remove();
  });

  async function launch(): Promise<Velmora> {
    app = await launchVelmora({ display, profile });
    return app;
  }

  /** A fresh profile signed in with auto sign-in ticked, on the conversation screen. */
  async function signInToStay(): Promise<Velmora> {
    profile = makeProfile();
    const { session } = await launch();
    await waitForLoginScreen(session);
    await click(session, '[data-test="auto-sign-in"]');
    await signInByPhone(session, MY_PHONE);
    await waitForRoute(session, '#/Main/Message');
    return app!;
  }

  const windowTitle = () => listWindows(display).find((window) => window.title.endsWith('velmora'))?.title;

  it('starts on the conversation screen after auto sign-in; Sign Out returns to login and ends the session on the server', async () => {
    await signInToStay();
    await app!.close();

    let { session } = await launch();
    await waitForRoute(session, '#/Main/Message');
    await session.waitFor(rowSelector(LIN), 30_000);
    await app!.saveScreenshot('messenger-auto-signed-in');
    const cookie = ((await storageItem(session, 'rong_processed_cookie')) ?? '').split(';')[0];
    expect(cookie).toMatch(/^rong_auth_cookie=.+/);

    await session.navigateToRoute('/Main/Setting');
    await click(session, '[data-test="sign-out"]');
    await clickWhenShown(session, '.el-message-box__btns .el-button--primary');
    await waitForLoginScreen(session);
    expect(await routeOf(session)).toMatch(/^#\/?$/);
    for (const key of ['Admin-Token', 'user-key', 'rong_auth_cookie', 'rong_auth_cookies', 'rong_processed_cookie']) {
      expect(await storageItem(session, key)).toBeNull();
    }
    const afterSignOut = await fetch(`${businessUrl(devstack.ports.business)}/user/u1003`, { headers: { Cookie: cookie } });
    expect(((await afterSignOut.json()) as { code: number }).code).toBe(5001);
    await app!.close();

    ({ session } = await launch());
    await waitForLoginScreen(session);
    expect(await routeOf(session)).toMatch(/^#\/?$/);
  }, 180_000);

  /** Deletes the user's IM tokens, or all the user's credentials, as the server's operators might. */
  function revoke(userId: string, what: 'im tokens' | 'everything'): void {
    const kinds = what === 'im tokens' ? "kind = 'im' AND " : '';
    const database = path.join(devstack.dataDir, 'devstack.sqlite');
    execFileSync('sqlite3', ['-cmd', '.timeout 5000', database, `DELETE FROM sessions WHERE ${kinds}user_id = '${userId}'`]);
  }

  it('renews a revoked IM token at the next auto sign-in, and goes back to login when the session is gone too', async () => {
    let { session } = await signInToStay();
    const firstToken = await storageItem(session, 'Admin-Token');
    await app!.close();

    revoke('u1003', 'im tokens');
    ({ session } = await launch());
    await waitForRoute(session, '#/Main/Message');
    await session.waitFor(rowSelector(LIN), 30_000);
    const renewed = await storageItem(session, 'Admin-Token');
    expect(renewed).not.toBeNull();
    expect(renewed).not.toBe(firstToken);
    await app!.close();

    revoke('u1003', 'everything');
    ({ session } = await launch());
    // Read from the document: while the toast fades in, WebDriver reports no visible text.
    const toastText = () => session.execute<string>('return document.querySelector(".el-message--error")?.textContent ?? "";');
    await waitUntil(async () => (await toastText()).includes('聊天服务的登录已失效，请重新登录'), 'the sign-in expired toast', 30_000);
    await waitForLoginScreen(session);
    expect(await storageItem(session, 'Admin-Token')).toBeNull();
  }, 180_000);

  it('counts what arrives in the window title and on the Messages entry while the user is elsewhere', async () => {
    profile = makeProfile();
    const { session } = await launch();
    await signInByPhone(session, MY_PHONE);
    await waitForRoute(session, '#/Main/Message');
    await session.waitFor(rowSelector(LIN), 30_000);

    // The demo data leaves other conversations unread; the title counts them too.
    const unreadBadge = () => session.execute<string>('const badge = document.querySelector(\'[data-test="nav-unread"]\'); return badge ? badge.textContent : "0";');
    const titleFor = (count: number) => (count > 0 ? `(${count}) velmora` : 'velmora');
    await session.navigateToRoute('/Main/Friend');
    const before = Number(await unreadBadge());
    await waitUntil(async () => windowTitle() === titleFor(before), `the title "${titleFor(before)}"`);
    await peer.sendText(ME, `are you there ${stamp}`);
    await peer.sendText(ME, `hello? ${stamp}`);
    await waitUntil(async () => windowTitle() === titleFor(before + 2), `the title "${titleFor(before + 2)}"`);
    expect(await unreadBadge()).toBe(String(before + 2));

    await session.navigateToRoute('/Main/Message');
    await openConversation(session, LIN);
    // Reading it takes its own unread away too (the demo data may have left one).
    await waitUntil(async () => {
      const count = Number(await unreadBadge());
      return count <= before && windowTitle() === titleFor(count);
    }, 'the title back down with the conversation read');
  }, 180_000);

  it('finds a message sent long before and opens it at its place', async () => {
    const needle = await peer.sendText(ME, `the key is under the mat ${stamp}`);
    // More later messages than the first page of history holds: the found one lies above it.
    for (let i = 0; i < 60; i += 1) await peer.sendText(ME, `filler ${i} ${stamp}`);
    profile = makeProfile();
    const { session } = await launch();
    await signInByPhone(session, MY_PHONE);
    await waitForRoute(session, '#/Main/Message');
    await session.waitFor(rowSelector(LIN), 30_000);
    await openConversation(session, LIN);

    await typeInto(session, 'input[data-test="conversation-search"]', `mat ${stamp}`);
    await clickWhenShown(session, '[data-test="search-message"]');
    const found = `message-list .vk-msg-found[data-message-uid="${needle.messageUId}"]`;
    await session.waitFor(found, 30_000);
    await waitUntil(
      async () =>
        session.execute<boolean>(
          `const node = document.querySelector(arguments[0]);
           const view = document.querySelector('message-list .vk-msg-scroll').getBoundingClientRect();
           const box = node ? node.getBoundingClientRect() : null;
           return !!box && box.top >= view.top && box.bottom <= view.bottom;`,
          found,
        ),
      'the found message in view',
    );
    await app!.saveScreenshot('messenger-search-found');
  }, 300_000);
});
