// A messenger kept open all day, in the real window: auto sign-in across a restart, and
// signing out, after which the old session is dead on the server. The program is signed in
// as 陈嘉怡 (u1003).
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, startDevstack, type Devstack, type Profile, type Velmora } from '../src/index.js';
import { rowSelector } from './im/chat-steps.js';
import {
  businessUrl,
  click,
  clickWhenShown,
  routeOf,
  signInByPhone,
  storageItem,
  waitForLoginScreen,
  waitForRoute,
} from './page-steps.js';

const LIN = { conversationType: 1, targetId: 'u1001' };
const MY_PHONE = '13800138003';

describe('messenger: staying signed in and signing out', () => {
  const display = inject('display');
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora | undefined;

  beforeAll(async () => {
    devstack = await startDevstack();
  }, 60_000);

  afterAll(async () => {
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

  it('starts on the conversation screen after auto sign-in; Sign Out returns to login and ends the session on the server', async () => {
    profile = makeProfile();
    let { session } = await launch();
    await waitForLoginScreen(session);
    await click(session, '[data-test="auto-sign-in"]');
    await signInByPhone(session, MY_PHONE);
    await waitForRoute(session, '#/Main/Message');
    await app!.close();

    ({ session } = await launch());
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
});
