// Steps of the page's sign-in and navigation screens, as a user takes them.
import { waitUntil, type Session } from '../src/index.js';

export const DEMO_PASSWORD = 'velmora-demo';
export const businessUrl = (port: number) => `http://127.0.0.1:${port}`;

export async function typeInto(session: Session, selector: string, text: string): Promise<void> {
  await (await session.waitFor(selector)).type(text);
}

export async function click(session: Session, selector: string): Promise<void> {
  await (await session.waitFor(selector)).click();
}

/** Waits until `selector` is on screen and its opening transition is over, then clicks it. */
export async function clickWhenShown(session: Session, selector: string): Promise<void> {
  await waitUntil(
    async () =>
      session.execute<boolean>(
        `const node = document.querySelector(arguments[0]);
         if (!node) return false;
         const box = node.getBoundingClientRect();
         const popper = node.closest('.el-popper');
         return box.width > 0 && box.height > 0 && (!popper || getComputedStyle(popper).opacity === '1');`,
        selector,
      ),
    `${selector} on screen`,
  );
  await click(session, selector);
}

/** Texts of the toasts on screen, oldest first. */
export function toastTexts(session: Session): Promise<string[]> {
  return session.execute<string[]>(
    "return [...document.querySelectorAll('.el-message .el-message__content')].map((node) => node.textContent);",
  );
}

export async function waitForToast(session: Session, expected: string | RegExp): Promise<void> {
  await waitUntil(
    async () => (await toastTexts(session)).some((text) => (typeof expected === 'string' ? text === expected : expected.test(text))),
    `a toast ${String(expected)}`,
  );
}

export function routeOf(session: Session): Promise<string> {
  return session.execute<string>('return location.hash;');
}

export async function waitForRoute(session: Session, hash: string): Promise<void> {
  await waitUntil(async () => (await routeOf(session)) === hash, `route ${hash}`);
}

export function storageItem(session: Session, key: string): Promise<string | null> {
  return session.execute<string | null>('return localStorage.getItem(arguments[0]);', key);
}

/**
 * The live login screen: until the page has mounted, the window may show the drawing of it that
 * index.html holds, whose controls do nothing yet.
 */
export async function waitForLoginScreen(session: Session): Promise<void> {
  await session.waitFor('#app:not([data-first-screen]) [data-test="phone"]');
}

export async function signInByPhone(session: Session, phone: string, password = DEMO_PASSWORD): Promise<void> {
  await waitForLoginScreen(session);
  await typeInto(session, '[data-test="phone"]', phone);
  await typeInto(session, '[data-test="phone-password"]', password);
  await click(session, '[data-test="phone-submit"]');
}

export async function signInByEmail(session: Session, email: string, password = DEMO_PASSWORD): Promise<void> {
  await waitForLoginScreen(session);
  await click(session, '#tab-email');
  await typeInto(session, '[data-test="email"]', email);
  await typeInto(session, '[data-test="email-password"]', password);
  await click(session, '[data-test="email-submit"]');
}

/** The user's avatar in the navigation bar once it is the server's picture, not the default. */
export async function waitForServerAvatar(session: Session): Promise<string> {
  let src = '';
  await waitUntil(async () => {
    src = await session.execute<string>(
      "const image = document.querySelector('[data-test=\"nav-avatar\"]'); return image ? image.src : '';",
    );
    return src.includes('/avatar/user/');
  }, 'the avatar from the user record');
  return src;
}

/** Signs in on the business server from the test itself, as the phone app would: the session cookie. */
export async function phoneAppSession(port: number, phone: string): Promise<string> {
  const response = await fetch(`${businessUrl(port)}/user/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ region: '86', phone, password: DEMO_PASSWORD }),
  });
  const cookie = response.headers.get('set-cookie') ?? '';
  const pair = cookie.split(';')[0];
  if (!pair.startsWith('rong_auth_cookie=')) throw new Error(`no session cookie: ${cookie}`);
  return pair;
}

/** The phone scans (`scan`) or confirms (`confirm`) a QR code. */
export async function phoneAppQr(port: number, cookie: string, step: 'scan' | 'confirm', tempToken: string): Promise<unknown> {
  const response = await fetch(`${businessUrl(port)}/user/qrcode/${step}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Cookie: cookie },
    body: JSON.stringify({ tempToken }),
  });
  return response.json();
}

/** Records every console line of the page from now on, for the secrets scan. */
export async function recordConsole(session: Session): Promise<void> {
  await session.execute(`
    window.__consoleLines = [];
    for (const level of ['log', 'debug', 'info', 'warn', 'error']) {
      const original = console[level].bind(console);
      console[level] = (...args) => {
        window.__consoleLines.push(args.map((arg) => {
          if (arg instanceof Error) return arg.message;
          try { return typeof arg === 'string' ? arg : JSON.stringify(arg); } catch { return String(arg); }
        }).join(' '));
        original(...args);
      };
    }`);
}

export function recordedConsole(session: Session): Promise<string[]> {
  return session.execute<string[]>('return window.__consoleLines ?? [];');
}
