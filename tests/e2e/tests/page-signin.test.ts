// Sign-in by the three ways, the guard, restarts, the language switch and the re-login prompt,
// in the real program against a fresh devstack with demo data.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';

import {
  launchVelmora,
  makeProfile,
  startDevstack,
  waitUntil,
  type Devstack,
  type Profile,
  type Velmora,
} from '../src/index.js';
import {
  click,
  clickWhenShown,
  phoneAppQr,
  phoneAppSession,
  recordConsole,
  recordedConsole,
  routeOf,
  signInByEmail,
  signInByPhone,
  storageItem,
  waitForLoginScreen,
  waitForRoute,
  waitForServerAvatar,
  waitForToast,
} from './page-steps.js';

describe('page: sign-in and navigation', () => {
  const display = inject('display');
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora | undefined;

  beforeAll(async () => {
    devstack = await startDevstack();
  });

  afterAll(async () => {
    await devstack?.stop();
  });

  beforeEach(() => {
    profile = makeProfile();
  });

  afterEach(async () => {
    await app?.close();
    app = undefined;
    profile.remove();
  });

  async function launch(): Promise<Velmora> {
    app = await launchVelmora({ display, profile });
    return app;
  }

  it('signs in by phone, lands on messages with the avatar and keeps the session cookie', async () => {
    const { session } = await launch();
    await signInByPhone(session, '13800138001');
    await waitForToast(session, '登录成功！');
    await waitForRoute(session, '#/Main/Message');
    expect(await waitForServerAvatar(session)).toContain('/avatar/user/u1001');
    await app!.saveScreenshot('page-signed-in');
    expect(await storageItem(session, 'user-key')).toBe('u1001');
    expect(await storageItem(session, 'rong_processed_cookie')).toMatch(
      /^rong_auth_cookie=[0-9a-f]+;\d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} GMT;$/,
    );
  });

  it('shows the refusals for a wrong password and an unknown account and stays', async () => {
    const { session } = await launch();
    await signInByPhone(session, '13800138001', 'not-the-password');
    await waitForToast(session, /^登录失败: .+/);
    await signInByEmail(session, 'nobody@velmora.example');
    await waitForToast(session, /^邮箱登录失败: .+/);
    await app!.saveScreenshot('page-refusals');
    expect(await routeOf(session)).toMatch(/^#\/?$/);
    expect(await storageItem(session, 'Admin-Token')).toBeNull();
  });

  it('signs in by e-mail with a session that later business calls carry', async () => {
    const { session } = await launch();
    await signInByEmail(session, 'zihang@velmora.example');
    await waitForToast(session, '邮箱登录成功！用户ID: u1002');
    await waitForRoute(session, '#/Main/Message');
    expect(await waitForServerAvatar(session)).toContain('/avatar/user/u1002');
    expect(await storageItem(session, 'rong_processed_cookie')).toMatch(/^rong_auth_cookie=[0-9a-f]+; \d{2} /);
  });

  it('signs in by QR code while the test plays the phone, and the session works', async () => {
    const { session } = await launch();
    await waitForLoginScreen(session);
    await recordConsole(session);
    await click(session, '#tab-qr');
    let tempToken = '';
    await waitUntil(async () => {
      const src = await session.execute<string>(
        "const image = document.querySelector('.qr-image'); return image ? image.src : '';",
      );
      tempToken = src === '' ? '' : (new URL(src).searchParams.get('tempToken') ?? '');
      return tempToken !== '';
    }, 'the QR code');
    await waitUntil(
      async () => session.execute<boolean>('return document.querySelector(".qr-image").naturalWidth > 0;'),
      'the QR image to load',
    );

    const phone = await phoneAppSession(devstack.ports.business, '13800138003');
    expect(await phoneAppQr(devstack.ports.business, phone, 'scan', tempToken)).toMatchObject({ code: 200 });
    await waitUntil(
      async () => (await (await session.find('[data-test="qr-status"]')).text()) === '用户已经扫码',
      'the scanned state',
    );
    await app!.saveScreenshot('page-qr-scanned');
    expect(await phoneAppQr(devstack.ports.business, phone, 'confirm', tempToken)).toMatchObject({ code: 200 });
    await waitForToast(session, '登录成功');
    await waitForRoute(session, '#/Main/Message');
    expect(await storageItem(session, 'user-key')).toBe('u1003');
    // A first sign-in by QR still gives later business calls a session.
    expect(await storageItem(session, 'rong_processed_cookie')).toMatch(/^rong_auth_cookie=[0-9a-f]+;/);
    expect(await waitForServerAvatar(session)).toContain('/avatar/user/u1003');
    // Until it is used, the code's temporary token signs in whoever presents it.
    expect((await recordedConsole(session)).join('\n')).not.toContain(tempToken);
    expect(app!.output()).not.toContain(tempToken);
  });

  it('sends every /Main route to the login screen without a token', async () => {
    const { session } = await launch();
    await waitForLoginScreen(session);
    for (const route of ['/Main', '/Main/Setting', '/Main/Friend', '/Main/WeChatDemo']) {
      await session.navigateToRoute(route);
      await waitForRoute(session, '#/');
    }
  });

  it('keeps the session across a restart, starting at the login screen', async () => {
    let { session } = await launch();
    await signInByPhone(session, '13800138005');
    await waitForRoute(session, '#/Main/Message');
    await app!.close();

    ({ session } = await launch());
    await waitForLoginScreen(session);
    expect(await routeOf(session)).toMatch(/^(#\/?)?$/);
    await session.navigateToRoute('/Main/Setting');
    await waitForRoute(session, '#/Main/Setting');
    await waitUntil(
      async () =>
        (await session.execute<string>(
          "const field = document.querySelector('[data-test=\"setting-nickname\"]'); return field ? field.value : '';",
        )) === '许安然',
      'the nickname from the server',
    );
  });

  it('switches every screen text at once, and the choice outlives a restart', async () => {
    let { session } = await launch();
    await signInByPhone(session, '13800138001');
    await waitForRoute(session, '#/Main/Message');
    await click(session, '[data-test="nav-Setting"]');
    await waitForRoute(session, '#/Main/Setting');
    await click(session, '[data-test="setting-menu-language"]');
    await click(session, '.language-select');
    await clickWhenShown(session, '[data-test="language-en"]');
    await waitUntil(
      async () => (await (await session.find('[data-test="nav-Message"] .nav-label')).text()) === 'Messages',
      'English labels',
    );
    expect(await (await session.find('[data-test="setting-menu-language"]')).text()).toBe('Language Settings');
    expect(await storageItem(session, 'lang')).toBe('en');
    await app!.saveScreenshot('page-settings-english');

    // Visiting the conversation screen keeps the choice.
    await click(session, '[data-test="nav-Message"]');
    await waitForRoute(session, '#/Main/Message');
    await app!.close();
    ({ session } = await launch());
    await waitForLoginScreen(session);
    expect(await (await session.find('.login-title')).text()).toBe('Tavirel Desktop');
  });

  it('opens one re-login prompt for an expired session and reloads at the login screen', async () => {
    const { session } = await launch();
    await signInByPhone(session, '13800138001');
    await waitForRoute(session, '#/Main/Message');
    await waitForServerAvatar(session);
    // A session the server no longer knows answers 5001 exactly like an expired one.
    await session.execute(
      "localStorage.setItem('rong_processed_cookie', 'rong_auth_cookie=00000000;01 Jan 2030 00:00:00 GMT;');",
    );
    // The layout and the settings screen each ask for the user record at once after the reload.
    const outputBefore = app!.output().length;
    await session.execute("location.hash = '#/Main/Setting'; location.reload();");
    await session.waitFor('.el-message-box');
    // The program logs each answer before handing it to the page, and a script run after
    // that runs after the page has handled it: then every prompt that will open is open.
    await waitUntil(
      () => (app!.output().slice(outputBefore).match(/解析成功: .*"code": 5001\b/g) ?? []).length >= 2,
      'both user record answers (5001) in the program output',
    );
    // The box fades in: it is in the page before it is shown.
    const shownBoxes = () =>
      session.execute<string[]>(
        "return [...document.querySelectorAll('.el-message-box')].filter((box) => box.offsetParent !== null || getComputedStyle(box).display !== 'none').map((box) => box.textContent);",
      );
    await waitUntil(async () => (await shownBoxes()).length > 0, 'the re-login prompt to show');
    const boxes = await shownBoxes();
    await app!.saveScreenshot('page-relogin-prompt');
    expect(boxes).toHaveLength(1);
    expect(boxes[0]).toContain('登录状态已过期，您可以继续留在该页面，或者重新登录');
    expect(boxes[0]).toContain('系统提示');

    await click(session, '.el-message-box__btns .el-button--primary');
    await waitForLoginScreen(session);
    expect(await routeOf(session)).toMatch(/^(#\/?)?$/);
    expect(await storageItem(session, 'Admin-Token')).not.toBeNull();
  });

  it('writes no password, token or cookie value to the console, the program output or the service log', async () => {
    const { session } = await launch();
    await waitForLoginScreen(session);
    await recordConsole(session);
    // The e-mail way sends the password inside the request body, the phone way as its own record.
    await signInByEmail(session, 'zihang@velmora.example');
    await waitForRoute(session, '#/Main/Message');
    const emailToken = (await storageItem(session, 'Admin-Token')) ?? '';
    await session.execute("location.hash = '#/';");
    await signInByPhone(session, '13800138001');
    await waitForRoute(session, '#/Main/Message');
    await waitForServerAvatar(session);
    await click(session, '[data-test="nav-Setting"]');
    await waitForRoute(session, '#/Main/Setting');
    // The settings screen's own request has been answered, logged and shown.
    await waitUntil(
      async () =>
        (await session.execute<string>(
          "const field = document.querySelector('[data-test=\"setting-nickname\"]'); return field ? field.value : '';",
        )) !== '',
      'the nickname from the server',
    );

    const token = (await storageItem(session, 'Admin-Token')) ?? '';
    const cookieValue = ((await storageItem(session, 'rong_processed_cookie')) ?? '').split(/[=;]/)[1] ?? '';
    expect([emailToken, token, cookieValue]).not.toContain('');
    const lines = (await recordedConsole(session)).join('\n');
    const programOutput = app!.output();
    expect(lines).toContain('rong_auth_cookie=***');
    // The program writes its request lines, so an empty capture cannot pass the scan.
    expect(programOutput).toContain('/user/email_login');
    for (const secret of ['velmora-demo', emailToken, token, cookieValue]) {
      expect(lines).not.toContain(secret);
      expect(programOutput).not.toContain(secret);
      expect(devstack.output()).not.toContain(secret);
    }
  });
});
