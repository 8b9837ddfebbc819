// Links, the keyboard and the English screen in the real window: the program signed in as
// 陈嘉怡 (u1003), a test peer speaking the IM protocol as 林书瑶 (u1001), a fresh devstack.
import { execFileSync } from 'node:child_process';

import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import {
  askedLinks,
  installStandInBrowser,
  startDevstack,
  waitUntil,
  type Devstack,
  type Profile,
  type Velmora,
} from '../src/index.js';
import { openConversation, rowSelector, waitForMessage } from './im/chat-steps.js';
import { type ImPeer } from './im/im-peer.js';
import { LIN, ME, startTwoUsers, stopTwoUsers } from './im/two-users.js';
import { waitForRoute } from './page-steps.js';

/** What the user reads on the screen outside what users wrote or named: the kit's and the page's own texts. */
const OWN_TEXTS_SCRIPT = `
  const copy = document.body.cloneNode(true);
  const userContent = '.vk-conv-name, .vk-conv-preview, .vk-msg-header, .vk-msg-sender, .vk-bubble, .vk-notice, .vk-quote, ' +
    '.reference-bar, .message-input, [data-test="search-results"], .el-avatar, .group-facts, .member-name, .member-text';
  for (const node of copy.querySelectorAll(userContent)) node.remove();
  for (const node of copy.querySelectorAll('script, style')) node.remove();
  // A row's spoken label repeats its name and preview around the kit's own words.
  for (const row of copy.querySelectorAll('.vk-conv-row')) row.removeAttribute('aria-label');
  const attributes = [...copy.querySelectorAll('[aria-label], [title], [placeholder], [data-placeholder], [alt]')].flatMap((node) =>
    ['aria-label', 'title', 'placeholder', 'data-placeholder', 'alt'].map((name) => (node.getAttribute(name) ? node.className + ' ' + name + ': ' + node.getAttribute(name) : '')),
  );
  const texts = [];
  const walker = document.createTreeWalker(copy, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node.parentElement.className + ': ' + node.textContent);
  return [...texts, ...attributes].join('\\n');`;

describe('links, keyboard and one language', () => {
  const display = inject('display');
  const xdotool = (...args: string[]) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora;
  let peer: ImPeer;
  let opened: string;
  const stamp = Date.now().toString(36);

  beforeAll(async () => {
    devstack = await startDevstack();
    ({ peer, profile, app } = await startTwoUsers(display, devstack.ports, (fresh) => {
      opened = installStandInBrowser(fresh);
    }));
  }, 120_000);

  afterAll(async () => {
    await stopTwoUsers({ app, peer, profile });
    await devstack?.stop();
  });

  it('opens a link in a received message in the system browser, and shows the rest as text', async () => {
    const text = `see https://example.com/${stamp}?a=1, or javascript:alert(1)`;
    await peer.sendText({ conversationType: 1, targetId: ME }, text);
    await openConversation(app.session, LIN);
    await waitForMessage(app.session, text);
    const links = await app.session.execute<string[]>("return [...document.querySelectorAll('message-list a.vk-link')].map((a) => a.href);");
    expect(links).toEqual([`https://example.com/${stamp}?a=1`]);
    await (await app.session.find('message-list a.vk-link')).click();
    await waitUntil(() => askedLinks(opened).length > 0, 'the browser to be asked');
    expect(askedLinks(opened)).toEqual([`https://example.com/${stamp}?a=1`]);
    expect(await app.session.url()).toMatch(/^velmora:\/\/app\//);
  });

  it('opens a conversation with Tab, the arrows and Enter, without the mouse', async () => {
    // X sends keys to the window under the pointer: the pointer rests on the window, no click.
    xdotool('mousemove', '400', '300');
    await app.session.execute('document.activeElement && document.activeElement.blur();');
    const focusedRow = () =>
      app.session.execute<string | null>("const row = document.activeElement; return row && row.matches('.vk-conv-row') ? row.dataset.targetId : null;");
    for (let presses = 0; presses < 40 && (await focusedRow()) === null; presses += 1) xdotool('key', 'Tab');
    const first = await focusedRow();
    expect(first).not.toBeNull();
    const rows = await app.session.execute<string[]>("return [...document.querySelectorAll('conversation-list .vk-conv-row')].map((row) => row.dataset.targetId);");
    const index = rows.indexOf(first as string);
    const [key, expected] = index + 1 < rows.length ? ['Down', rows[index + 1]] : ['Up', rows[index - 1]];
    xdotool('key', key);
    await waitUntil(async () => (await focusedRow()) === expected, 'the arrow key to move the focus');
    xdotool('key', 'Return');
    await waitUntil(
      () => app.session.execute<boolean>("const row = document.querySelector('conversation-list .vk-conv-row.is-open'); return !!row && row.dataset.targetId === arguments[0];", expected),
      'Enter to open the focused conversation',
    );
  });

  it('shows no Chinese text outside user content on the English conversation screen', async () => {
    await app.session.execute("localStorage.setItem('lang', 'en'); location.reload();");
    await waitForRoute(app.session, '#/Main/Message');
    await app.session.waitFor(rowSelector(LIN), 30_000);
    await openConversation(app.session, LIN);
    await waitUntil(() => app.session.execute<boolean>("return document.querySelectorAll('message-list [data-key]').length > 0;"), 'the messages');
    expect(await app.session.execute<string>('return document.documentElement.lang;')).toBe('en');
    const ownTexts = await app.session.execute<string>(OWN_TEXTS_SCRIPT);
    expect(ownTexts).toMatch(/Messages|Type a message/);
    expect(ownTexts.split('\n').filter((line) => /[\u3400-\u9fff]/.test(line))).toEqual([]);
    // The kit's menus too.
    await app.session.execute("document.querySelector('message-list [data-key]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 300, clientY: 200 }));");
    const menu = await app.session.execute<string>("return document.querySelector('.vk-menu') ? document.querySelector('.vk-menu').textContent : '';");
    expect(menu).toMatch(/Delete/);
    expect(menu.match(/[\u3400-\u9fff]+/g) ?? []).toEqual([]);
  });
});
