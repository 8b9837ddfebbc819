// The composer in the real window, with a second user over the IM protocol: typing with
// real keys, the emoji long press, quoting, the muted group and drafts that survive
// switching conversations and a restart.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, startDevstack, waitUntil, type Devstack, type Profile, type Velmora } from '../src/index.js';
import { chooseFromMenu, messageSelector, openConversation, rowSelector, waitForMessage } from './im/chat-steps.js';
import { type ImPeer, type WireEvent } from './im/im-peer.js';
import { LIN, ME, startTwoUsers, stopTwoUsers } from './im/two-users.js';
import { signInByEmail, waitForLoginScreen, waitForRoute, waitForToast } from './page-steps.js';

const WEEKLY = { conversationType: 3, targetId: 'g2001' };
const MUTED = { conversationType: 3, targetId: 'g2002' };

describe('composer: sending as a user does', () => {
  const display = inject('display');
  const xdotool = (...args: string[]) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });
  const stamp = Date.now().toString(36);
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora;
  let peer: ImPeer;

  /** A restart opens at the login screen with the session kept; the user goes on to the messages. */
  async function launchSignedIn(): Promise<void> {
    app = await launchVelmora({ display, profile });
    await waitForLoginScreen(app.session);
    await app.session.navigateToRoute('/Main/Message');
    await waitForRoute(app.session, '#/Main/Message');
    await app.session.waitFor(rowSelector(LIN), 30_000);
  }

  /** Clicks the element with the real pointer (the window sits at the display's origin). */
  async function pointAt(selector: string): Promise<{ x: string; y: string }> {
    const box = await app.session.execute<{ x: number; y: number }>(
      'const box = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };',
      selector,
    );
    return { x: String(Math.round(box.x)), y: String(Math.round(box.y)) };
  }

  const inputText = () => app.session.execute<string>("return document.querySelector('.message-input').textContent;");

  /** Real key presses into the input; X delivers them later than xdotool returns. */
  async function pressKeysInComposer(text: string): Promise<void> {
    const { x, y } = await pointAt('.message-input');
    // Nothing may lie over the input where it is clicked (a closing dialog's overlay takes the click).
    await waitUntil(
      async () => app.session.execute<boolean>('return !!document.elementFromPoint(arguments[0], arguments[1])?.closest(".message-input");', Number(x), Number(y)),
      'the input to be the topmost element where it is clicked',
    );
    xdotool('mousemove', x, y, 'click', '1');
    xdotool('type', '--delay', '20', text);
  }

  async function typeInComposer(text: string): Promise<void> {
    const before = await inputText();
    await pressKeysInComposer(text);
    try {
      await waitUntil(async () => (await inputText()) === before + text, `"${text}" in the input`);
    } catch (error) {
      // Where the keys went instead, for the next reader of a failed run.
      const focused = await app.session.execute<string>(
        "const a = document.activeElement; return a ? `${a.tagName}.${a.className}` : 'none';",
      );
      throw new Error(`${String(error)}; the input holds ${JSON.stringify(await inputText())}, the focus is on ${focused}`);
    }
  }

  const receivedFrom = (sender: string, predicate: (event: WireEvent) => boolean) => (event: WireEvent) =>
    event.type === 'message' && event.message?.senderUserId === sender && predicate(event);

  beforeAll(async () => {
    devstack = await startDevstack();
    ({ peer, profile, app } = await startTwoUsers(display, devstack.ports));
  }, 120_000);

  afterAll(async () => {
    await stopTwoUsers({ app, peer, profile });
    await devstack?.stop();
  });

  it('sends typed text with Enter and empties the input', async () => {
    await openConversation(app.session, LIN);
    const text = `typed ${stamp}`;
    await typeInComposer(text);
    xdotool('key', 'Return');
    await peer.waitForEvent('the typed text', receivedFrom(ME, (e) => e.message?.content.content === text));
    expect(await inputText()).toBe('');
  });

  it('sends one emoji on a long press and leaves the input alone', async () => {
    await openConversation(app.session, LIN);
    await typeInComposer('keep me');
    await app.session.execute("document.querySelector('[aria-label=\"表情\"]').click();");
    await app.session.waitFor('.emoji-cell');
    const { x, y } = await pointAt('.emoji-cell');
    xdotool('mousemove', x, y, 'mousedown', '1', 'sleep', '0.8', 'mouseup', '1');
    await waitForToast(app.session, '表情发送成功');
    const isEmoji = receivedFrom(ME, (e) => e.message?.content.content === '😀');
    await peer.waitForEvent('the emoji', isEmoji);
    expect(peer.events.filter(isEmoji)).toHaveLength(1);
    expect(await inputText()).toBe('keep me');
    await app.session.execute("document.querySelector('.message-input').replaceChildren(); document.querySelector('.message-input').dispatchEvent(new Event('input'));");
  });

  it('sends a quoted reply', async () => {
    const quoted = `quote me ${stamp}`;
    await peer.sendText({ conversationType: 1, targetId: ME }, quoted);
    await openConversation(app.session, LIN);
    const { uid } = await waitForMessage(app.session, quoted);
    await chooseFromMenu(app.session, messageSelector(uid), '引用');
    await app.session.waitFor('.reference-bar');
    await typeInComposer('my reply');
    xdotool('key', 'Return');
    const reply = await peer.waitForEvent(
      'the quoted reply',
      receivedFrom(ME, (e) => e.message?.messageType === 'RC:ReferenceMsg'),
    );
    expect(reply.message?.content).toMatchObject({ content: 'my reply', referMsg: { content: quoted, messageType: 'RC:TxtMsg' }, referMsgUid: uid });
    await waitUntil(async () => app.session.execute<boolean>("return !document.querySelector('.reference-bar');"), 'the bar to close');
  });

  it('sends two pasted images and then the text, in that order', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-composer-'));
    try {
      const pictures = [
        { file: path.join(dir, 'wide.png'), spec: ['-size', '900x500', 'gradient:red-blue'] },
        { file: path.join(dir, 'tall.png'), spec: ['-size', '300x700', 'gradient:green-yellow'] },
      ];
      for (const { file, spec } of pictures) execFileSync('convert', [...spec, '-strip', `png:${file}`]);
      await openConversation(app.session, LIN);
      const previews = () => app.session.execute<number>("return document.querySelectorAll('.message-input .image-preview-container').length;");
      for (const [index, { file }] of pictures.entries()) {
        execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', file], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
        // The shell routes the paste keys by what the clipboard offers, once it has heard of it.
        await waitUntil(() => app.session.execute<boolean>('return window.__velmora.clipboardOffersImage();'), 'the page to see the image on the clipboard');
        const { x, y } = await pointAt('.message-input');
        xdotool('mousemove', x, y, 'click', '1', 'key', 'ctrl+v');
        await waitUntil(async () => (await previews()) === index + 1, `preview ${index + 1} in the input`);
      }
      const text = `after the pictures ${stamp}`;
      await typeInComposer(text);
      xdotool('key', 'Return');

      await peer.waitForEvent('the text after the pictures', receivedFrom(ME, (e) => e.message?.content.content === text));
      const sent = peer.events.filter(receivedFrom(ME, () => true)).slice(-3);
      expect(sent.map((e) => e.message?.messageType)).toEqual(['RC:ImgMsg', 'RC:ImgMsg', 'RC:TxtMsg']);
      for (const [index, event] of sent.slice(0, 2).entries()) {
        const content = event.message?.content as { content: string; imageUri: string; thumWidth: number };
        const thumbnail = path.join(dir, `thumbnail-${index}.jpg`);
        writeFileSync(thumbnail, Buffer.from(content.content, 'base64'));
        const [width, height] = execFileSync('identify', ['-format', '%w %h', thumbnail]).toString().split(' ').map(Number);
        expect(Math.max(width, height)).toBe(240);
        expect(content.thumWidth).toBe(240);
        const served = Buffer.from(await (await fetch(content.imageUri)).arrayBuffer());
        expect(served.equals(readFileSync(pictures[index].file))).toBe(true);
      }
      expect(await previews()).toBe(0);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('pastes text that xclip offers the way terminals do (UTF8_STRING only) at the caret', async () => {
    await openConversation(app.session, LIN);
    const text = `pasted 你好 ${stamp}`;
    const xEnv = { ...process.env, DISPLAY: display };
    execFileSync('xclip', ['-selection', 'clipboard', '-i'], { input: text, env: xEnv, stdio: ['pipe', 'ignore', 'ignore'] });
    // WebKit's own paste reads no text from such an owner; the shell pastes it, once it has heard of it.
    await waitUntil(async () => (await app.session.execute<string>('return window.__velmora.clipboardPasteRoute();')) === 'text', 'the page to see the text on the clipboard');
    const before = await inputText();
    const { x, y } = await pointAt('.message-input');
    xdotool('mousemove', x, y, 'click', '1', 'key', 'ctrl+v');
    await waitUntil(async () => (await inputText()).includes(text), 'the pasted text in the input');
    expect(await inputText()).toBe(before + text);
    xdotool('key', 'Return');
    await peer.waitForEvent('the pasted text', receivedFrom(ME, (e) => e.message?.content.content === before + text));
  });

  it('sends a file chosen with the file picker, downloadable byte for byte', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-chooser-'));
    try {
      const file = path.join(dir, `notes-${stamp}.txt`);
      writeFileSync(file, `minutes of the weekly ${stamp}\n第二行\n`);
      await openConversation(app.session, LIN);
      // Under WebDriver, WebKit answers a file input's chooser itself with the keys sent to
      // the input (the GTK dialog never opens for an automated view), so the path goes there.
      await (await app.session.find('input[data-picker="file"]')).type(file);
      const event = await peer.waitForEvent('the file message', receivedFrom(ME, (e) => e.message?.messageType === 'RC:FileMsg' && (e.message.content as { name?: string }).name === path.basename(file)));
      const content = event.message?.content as { fileUrl: string; size: number; type: string };
      expect(content.size).toBe(readFileSync(file).length);
      const served = Buffer.from(await (await fetch(content.fileUrl)).arrayBuffer());
      expect(served.equals(readFileSync(file))).toBe(true);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('mentions two members picked in the mention picker, in ticking order', async () => {
    await openConversation(app.session, WEEKLY);
    await typeInComposer('hi @');
    await app.session.waitFor('[data-test="mention-picker"]');
    for (const member of ['u1004', 'u1002']) {
      await app.session.execute('document.querySelector(arguments[0]).click();', `[data-member-id="${member}"]`);
      await waitUntil(
        async () => app.session.execute<boolean>('return document.querySelector(arguments[0]).getAttribute("aria-selected") === "true";', `[data-member-id="${member}"]`),
        `${member} ticked`,
      );
    }
    await app.session.execute("document.querySelector('[data-test=\"mention-confirm\"]').click();");
    await waitUntil(async () => (await inputText()).startsWith('hi @Mateo Ferrand @'), 'the mention texts in place of the @');
    xdotool('key', 'Return');
    const event = await peer.waitForEvent(
      'the message with mentions',
      receivedFrom(ME, (e) => e.message?.targetId === WEEKLY.targetId && String(e.message?.content.content).startsWith('hi @Mateo Ferrand')),
    );
    expect((event.message?.content as { mentionedInfo?: unknown }).mentionedInfo).toMatchObject({ type: 2, userIdList: ['u1004', 'u1002'] });
  });

  it('keeps a draft across switching conversations and a restart', async () => {
    const draft = `draft ${stamp}`;
    await openConversation(app.session, LIN);
    await typeInComposer(draft);
    await openConversation(app.session, WEEKLY);
    expect(await inputText()).toBe('');
    await openConversation(app.session, LIN);
    expect(await inputText()).toBe(draft);
    await app.close();
    await launchSignedIn();
    await openConversation(app.session, LIN);
    await waitUntil(async () => (await inputText()) === draft, 'the draft after the restart');
  });

  it('locks the input of a plain member in the muted group', async () => {
    await openConversation(app.session, MUTED);
    await waitUntil(
      async () => app.session.execute<boolean>("return document.querySelector('.message-input').getAttribute('contenteditable') === 'false';"),
      'the muted input',
    );
    expect(await app.session.execute("return document.querySelector('.message-input').dataset.placeholder;")).toBe('您已被禁言，无法发送消息');
    expect(await app.session.execute("return document.querySelector('.send-button').disabled;")).toBe(true);
    await pressKeysInComposer('should not go');
    xdotool('key', 'Return');
    await typeInComposer('');
    expect(await inputText()).toBe('');
  });

  it('lets the owner of the muted group write', async () => {
    await app.close();
    profile.remove();
    profile = makeProfile();
    app = await launchVelmora({ display, profile });
    await signInByEmail(app.session, 'zihang@velmora.example');
    await waitForRoute(app.session, '#/Main/Message');
    await app.session.waitFor(rowSelector(MUTED), 30_000);
    await openConversation(app.session, MUTED);
    const text = `owner ${stamp}`;
    await typeInComposer(text);
    xdotool('key', 'Return');
    await peer.waitForEvent('the owner’s message', receivedFrom('u1002', (e) => e.message?.content.content === text && e.message.targetId === MUTED.targetId));
  });

  it('mentions everyone as the group owner', async () => {
    await openConversation(app.session, MUTED);
    await typeInComposer('all @');
    await app.session.waitFor('[data-test="mention-everyone"]');
    // The everyone entry confirms at once.
    await app.session.execute("document.querySelector('[data-test=\"mention-everyone\"]').click();");
    await waitUntil(async () => (await inputText()) === 'all @所有人 ', 'the mention text in place of the @');
    xdotool('key', 'Return');
    const event = await peer.waitForEvent(
      'the message to everyone',
      receivedFrom('u1002', (e) => e.message?.targetId === MUTED.targetId && e.message.content.content === 'all @所有人'),
    );
    expect((event.message?.content as { mentionedInfo?: unknown }).mentionedInfo).toMatchObject({ type: 1, userIdList: [] });
  });
});
