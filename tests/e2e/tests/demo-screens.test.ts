// The demonstration screens in the real window: a paste on the image paste demonstration
// before any conversation screen was opened, the gallery and the viewer with its download, the
// thumbnail workbench with a real photograph and a file that is no picture, and a screenshot of
// each.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, startDevstack, waitUntil, type Devstack, type Profile, type Velmora } from '../src/index.js';
import { ImPeer, type WireEvent } from './im/im-peer.js';
import { signInByPhone, waitForLoginScreen, waitForRoute, waitForToast } from './page-steps.js';

const ME = 'u1003';
const DEMO_SCREENS = [
  'WeChatDemo',
  'ImagePasteDemo',
  'LayoutTestDemo',
  'SendOptionsDemo',
  'ImageUploadDemo',
  'SmartSendDemo',
  'EmojiDemo',
  'ImageViewerDemo',
  'ThumbnailDemo',
];

describe('demonstration screens', () => {
  const display = inject('display');
  const xEnv = { ...process.env, DISPLAY: display };
  const xdotool = (...args: string[]) => execFileSync('xdotool', args, { env: xEnv });
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora;
  let peer: ImPeer;
  let dir: string;

  const textOf = async (selector: string) => (await app.session.find(selector)).text();
  const exists = (selector: string) => app.session.execute<boolean>('return document.querySelector(arguments[0]) !== null;', selector);

  async function openScreen(name: string, ready: string): Promise<void> {
    await app.session.navigateToRoute(`/Main/${name}`);
    await waitForRoute(app.session, `#/Main/${name}`);
    await app.session.waitFor(ready, 20_000);
  }

  beforeAll(async () => {
    dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-demo-'));
    devstack = await startDevstack();
    // The same user on a second connection sees what the window sends.
    peer = await ImPeer.signIn(devstack.ports, '13800138003');
    profile = makeProfile();
    app = await launchVelmora({ display, profile });
    await signInByPhone(app.session, '13800138003');
    await waitForRoute(app.session, '#/Main/Message');
    // A restart keeps the session but opens at the login screen: no conversation screen has
    // connected or published a user yet when the demonstrations are opened.
    await app.close();
    app = await launchVelmora({ display, profile });
    await waitForLoginScreen(app.session);
  }, 180_000);

  afterAll(async () => {
    await app?.close();
    peer?.close();
    profile?.remove();
    await devstack?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('sends a pasted picture to the paste demonstration under the stand-in upload user', async () => {
    await openScreen('ImagePasteDemo', '[data-test="demo-chat-ImagePasteDemo"] .message-input');
    expect(await app.session.execute<string | null>('return window.curUser ?? null;')).toBe('demo_current_user');
    const picture = path.join(dir, 'screenshot.png');
    execFileSync('convert', ['-size', '640x360', 'gradient:orange-purple', '-strip', `png:${picture}`]);
    execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', picture], { env: xEnv, stdio: 'ignore' });
    const box = await app.session.execute<{ x: number; y: number }>(
      "const box = document.querySelector('.message-input').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };",
    );
    xdotool('mousemove', String(Math.round(box.x)), String(Math.round(box.y)), 'click', '1', 'key', 'ctrl+v');
    await waitUntil(async () => exists('.message-input .image-preview-container'), 'the preview in the input');
    xdotool('key', 'Return');

    const isDemoPicture = (event: WireEvent) =>
      event.type === 'message' &&
      event.message?.senderUserId === ME &&
      event.message.targetId === 'demo_user_123' &&
      event.message.messageType === 'RC:ImgMsg';
    const event = await peer.waitForEvent('the picture sent to demo_user_123', isDemoPicture);
    const content = event.message?.content as { imageUri: string };
    expect((await fetch(content.imageUri)).status).toBe(200);
    // The form carried the stand-in id; the file server took the uploader from the session.
    expect(app.output()).toMatch(/file\/upload[^\n]*demo_current_user/);
  });

  it('opens picture 3, zooms and closes, then shows picture 5 by its name and saves it into Downloads', async () => {
    await openScreen('ImageViewerDemo', '[data-test="gallery-风景图片3"]');
    await (await app.session.find('[data-test="gallery-风景图片3"]')).click();
    await app.session.waitFor('[data-test="image-viewer"]');
    await (await app.session.find('[data-test="zoom-in"]')).click();
    await waitUntil(async () => (await textOf('[data-test="viewer-zoom"]')) !== '100%', 'the zoom to change');
    await (await app.session.find('[data-test="viewer-close"]')).click();
    await waitUntil(async () => !(await exists('[data-test="image-viewer"]')), 'the viewer to close');

    await (await app.session.find('[data-test="gallery-风景图片5"]')).click();
    await app.session.waitFor('[data-test="image-viewer"]');
    // The footer's name, read from the page: WebDriver's element text is empty while the viewer fades in.
    const viewerName = () => app.session.execute<string>("return document.querySelector('.viewer-name')?.textContent ?? '';");
    await waitUntil(async () => (await viewerName()) === '风景图片5', 'picture 5 named in the viewer');
    const source = await app.session.execute<string>("return document.querySelector('[data-test=\"viewer-image\"]').src;");
    expect(source).toMatch(/1200x800\?random=5$/);
    await waitUntil(async () => (await textOf('[data-test="viewer-size"]')) === '1200 × 800', 'the picture to load');

    // Its download button saves the picture into Downloads under its name, not in the browser.
    await (await app.session.find('[data-test="download"]')).click();
    const saved = path.join(profile.downloads, '风景图片5');
    const picture = Buffer.from(await (await fetch(source)).arrayBuffer());
    await waitUntil(async () => existsSync(saved) && readFileSync(saved).equals(picture), 'picture 5 in Downloads', 30_000);
    await waitForToast(app.session, '已保存到“下载”文件夹: 风景图片5');
    await (await app.session.find('[data-test="viewer-close"]')).click();
  });

  it('makes a 240 × 180 thumbnail of a 4000 × 3000 photograph and refuses a text file', async () => {
    const photo = path.join(dir, 'photo.jpg');
    execFileSync('convert', ['-size', '4000x3000', 'gradient:skyblue-darkgreen', '-quality', '90', `jpg:${photo}`]);
    const notes = path.join(dir, 'notes.txt');
    writeFileSync(notes, 'no picture here\n');

    await openScreen('ThumbnailDemo', '[data-test="thumbnail-picker"]');
    await (await app.session.find('[data-test="thumbnail-picker"]')).type(photo);
    await app.session.waitFor('[data-test="thumbnail-result"]', 30_000);
    expect(await textOf('[data-test="thumbnail-dimensions"]')).toBe('尺寸: 240 × 180');
    expect(await textOf('[data-test="thumbnail-length"]')).toMatch(/^字符长度: [1-9]\d*$/);
    expect(['✅ 优秀', '✅ 合格', '⚠️ 过大']).toContain(await textOf('[data-test="thumbnail-status"]'));

    await (await app.session.find('[data-test="thumbnail-clear"]')).click();
    await waitUntil(async () => !(await exists('[data-test="thumbnail-result"]')), 'the result to clear');
    await (await app.session.find('[data-test="thumbnail-picker"]')).type(notes);
    await waitForToast(app.session, '生成缩略图失败: 图片加载失败');
    expect(await exists('[data-test="thumbnail-result"]')).toBe(false);
    expect(await exists('[data-test="thumbnail-loading"]')).toBe(false);
  });

  it('saves a screenshot of each screen', async () => {
    for (const name of DEMO_SCREENS) {
      await app.session.navigateToRoute(`/Main/${name}`);
      await waitForRoute(app.session, `#/Main/${name}`);
      await app.session.waitFor('.demo-page, .wechat-demo', 20_000);
      // The pictures of the gallery come from the file server; wait until they are drawn.
      await waitUntil(
        async () => app.session.execute<boolean>("return [...document.images].every((image) => image.complete);"),
        `the pictures of ${name}`,
      );
      await app.saveScreenshot(`demo-${name}`);
    }
  });
});
