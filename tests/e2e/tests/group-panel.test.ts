// Groups, contacts and images in the real window, against a fresh devstack with demo data:
// first as 林书瑶 (u1001, owner of 产品周会 g2001, administrator of g2002), then as 陈嘉怡
// (u1003, a plain member). The other users speak the IM protocol and the business API.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { launchVelmora, makeProfile, startDevstack, waitUntil, type Devstack, type Profile, type Velmora } from '../src/index.js';
import { hasRow, openConversation, rowSelector, sendFromComposer, waitForMessage } from './im/chat-steps.js';
import { ImPeer, type WireEvent } from './im/im-peer.js';
import { clickWhenShown, signInByPhone, storageItem, waitForRoute, waitForToast } from './page-steps.js';

const G2001 = { conversationType: 3, targetId: 'g2001' };
const G2002 = { conversationType: 3, targetId: 'g2002' };
const here = path.dirname(fileURLToPath(import.meta.url));
const samplePicture = path.join(here, '../../../page/src/assets/images/messageImg1.png');

const isNotice = (groupId: string, operation: string, userId: string) => (event: WireEvent) =>
  event.type === 'message' &&
  event.message?.messageType === 'ST:GrpNtf' &&
  event.message.targetId === groupId &&
  event.message.content.operation === operation &&
  ((event.message.content.data as { targetUserIds?: string[] } | undefined)?.targetUserIds ?? []).includes(userId);

const isText = (target: { conversationType: number; targetId: string }, text: string) => (event: WireEvent) =>
  event.type === 'message' &&
  event.message?.conversationType === target.conversationType &&
  event.message.targetId === target.targetId &&
  event.message.content.content === text;

/** Member ids in the open group panel, in the drawn order. */
function panelMembers(app: Velmora): Promise<string[]> {
  return app.session.execute<string[]>(
    "return [...document.querySelectorAll('[data-test=\"group-panel\"] [data-member-id]')].map((row) => row.dataset.memberId);",
  );
}

async function openPanel(app: Velmora, group: { conversationType: number; targetId: string }): Promise<void> {
  await openConversation(app.session, group);
  await clickInPanel(app, '[data-test="group-toggle"]');
  await waitUntil(async () => (await panelMembers(app)).length > 0, 'the member list');
}

/** Clicked from inside the page: the drawer may still be sliding in. */
async function clickInPanel(app: Velmora, selector: string): Promise<void> {
  await app.session.waitFor(selector);
  await app.session.execute('document.querySelector(arguments[0]).click();', selector);
}

async function closePanel(app: Velmora): Promise<void> {
  await app.session.execute("document.querySelector('[data-test=\"group-toggle\"]').click();");
}

/** Confirms the open message box. */
async function confirmBox(app: Velmora): Promise<void> {
  await clickWhenShown(app.session, '.el-message-box .el-button--primary');
}

async function signIn(display: string, phone: string): Promise<{ app: Velmora; profile: Profile }> {
  const profile = makeProfile();
  const app = await launchVelmora({ display, profile });
  await signInByPhone(app.session, phone);
  await waitForRoute(app.session, '#/Main/Message');
  await app.session.waitFor(rowSelector(G2001), 30_000);
  return { app, profile };
}

/** Puts a picture on the file server as `peer` and sends it to `to` as an image message. */
async function sendPicture(peer: ImPeer, filePort: number, to: { conversationType: number; targetId: string }): Promise<string> {
  const bytes = readFileSync(samplePicture);
  const form = new FormData();
  form.append('file', new Blob([bytes], { type: 'image/png' }), 'sample.png');
  form.append('userId', peer.userId);
  // The file server takes uploads from signed-in sessions only.
  const reply = await fetch(`http://127.0.0.1:${filePort}/file/upload`, { method: 'POST', body: form, headers: { Cookie: peer.cookie } });
  const upload = (await reply.json()) as { success?: boolean; url?: string };
  if (upload.success !== true || typeof upload.url !== 'string') throw new Error(`the picture was not uploaded: ${JSON.stringify(upload)}`);
  const { message } = await peer.request<{ message: { messageUId: string } }>('sendMessage', {
    ...to,
    messageType: 'RC:ImgMsg',
    content: { content: bytes.toString('base64'), imageUri: upload.url },
    clientId: `e2e-image-${Date.now()}`,
  });
  return message.messageUId;
}

describe('groups, contacts and images', () => {
  const display = inject('display');
  let devstack: Devstack;
  const peers: Record<string, ImPeer> = {};
  let session: { app: Velmora; profile: Profile } | undefined;
  const stamp = Date.now().toString(36);

  beforeAll(async () => {
    devstack = await startDevstack();
    for (const [id, phone] of [['u1001', '13800138001'], ['u1003', '13800138003'], ['u1005', '13800138005']]) {
      peers[id] = await ImPeer.signIn(devstack.ports, phone);
    }
  }, 60_000);

  afterAll(async () => {
    await session?.app.close();
    session?.profile.remove();
    for (const peer of Object.values(peers)) peer.close();
    await devstack?.stop();
  });

  async function switchUser(phone: string): Promise<Velmora> {
    await session?.app.close();
    session?.profile.remove();
    session = await signIn(display, phone);
    return session.app;
  }

  describe('as the owner', () => {
    let app: Velmora;
    beforeAll(async () => {
      app = await switchUser('13800138001');
    }, 120_000);

    it('shows the members with their badges and kicks a member after the confirmation', async () => {
      await openPanel(app, G2001);
      expect(await panelMembers(app)).toEqual(['u1001', 'u1002', 'u1003', 'u1004', 'u1005']);
      const badges = await app.session.execute<string[]>(
        "return [...document.querySelectorAll('[data-test=\"member-badge\"]')].map((b) => b.closest('[data-member-id]').dataset.memberId + ':' + b.textContent);",
      );
      expect(badges).toEqual(['u1001:群主', 'u1002:管理员']);
      const kickable = await app.session.execute<string[]>(
        "return [...document.querySelectorAll('[data-test=\"member-kick\"]')].map((b) => b.closest('[data-member-id]').dataset.memberId);",
      );
      expect(kickable).toEqual(['u1003', 'u1004', 'u1005']);

      await clickInPanel(app, '[data-member-id="u1005"] [data-test="member-kick"]');
      await confirmBox(app);
      await waitForToast(app.session, '已踢出 许安然');
      await peers.u1005.waitForEvent('the kick notice', isNotice('g2001', 'Kicked', 'u1005'));
      await waitUntil(async () => !(await panelMembers(app)).includes('u1005'), 'the kicked member to leave the panel');
      expect((await peers.u1005.business('GET', '/group/g2001', devstack.ports.business)).code).toBe(403);
      await closePanel(app);
    });

    it('follows a member added by someone else without reopening the panel', async () => {
      await openPanel(app, G2001);
      const added = await peers.u1003.business('POST', '/group/add', devstack.ports.business, { groupId: 'g2001', memberIds: ['u1005'] });
      expect(added.code).toBe(200);
      await waitUntil(async () => (await panelMembers(app)).includes('u1005'), 'the added member in the open panel');
      await closePanel(app);
    });

    it('opens a member’s user card and from it the private chat', async () => {
      await peers.u1003.business('POST', '/group/add', devstack.ports.business, { groupId: 'g2001', memberIds: ['u1005'] });
      await openPanel(app, G2001);
      await clickInPanel(app, '[data-member-id="u1004"] [data-test="member-open"]');
      await clickInPanel(app, '[data-test="user-card-send"]');
      await waitForToast(app.session, '已切换到私聊');
      await waitUntil(
        async () => app.session.execute<boolean>('const row = document.querySelector(arguments[0]); return !!row && row.classList.contains("is-open");', rowSelector({ conversationType: 1, targetId: 'u1004' })),
        'the private chat to open',
      );
    });

    it('quits a group: it leaves the list and the others see the notice', async () => {
      await openPanel(app, G2002);
      await clickInPanel(app, '[data-test="group-quit"]');
      await confirmBox(app);
      await waitForToast(app.session, '已退出群聊');
      await waitUntil(async () => !(await hasRow(app.session, G2002)), 'the group to leave the list');
      await peers.u1003.waitForEvent('the quit notice', isNotice('g2002', 'Quit', 'u1001'));
    });

    it('starts a first chat from the friend list that reaches the friend', async () => {
      const target = { conversationType: 1, targetId: 'u1005' };
      expect(await hasRow(app.session, target)).toBe(false);
      await app.session.execute("document.querySelector('[data-test=\"nav-Friend\"]').click();");
      await clickWhenShown(app.session, '[role="option"][data-id="u1005"]');
      await clickWhenShown(app.session, '[data-test="contact-send"]');
      await waitForRoute(app.session, '#/Main/Message?from=friend&targetId=u1005&conversationType=1');
      await waitUntil(
        async () => app.session.execute<boolean>('const row = document.querySelector(arguments[0]); return !!row && row.classList.contains("is-open");', rowSelector(target)),
        'the new chat to open',
      );
      const text = `first chat ${stamp}`;
      await sendFromComposer(app.session, text);
      await waitForMessage(app.session, text);
      const event = await peers.u1005.waitForEvent('the first message', isText({ conversationType: 1, targetId: 'u1001' }, text));
      expect(event.message?.senderUserId).toBe('u1001');
    });

    it('opens the group chosen in the group list', async () => {
      await app.session.execute("document.querySelector('[data-test=\"nav-Group\"]').click();");
      await clickWhenShown(app.session, '[role="option"][data-id="g2001"]');
      await clickWhenShown(app.session, '[data-test="contact-send"]');
      await waitUntil(
        async () => app.session.execute<boolean>('const row = document.querySelector(arguments[0]); return !!row && row.classList.contains("is-open");', rowSelector(G2001)),
        'the group to open',
      );
    });

    it('shows a received picture in the viewer: zoom, rotate, and close with Escape', async () => {
      const from = { conversationType: 1, targetId: 'u1003' };
      const uid = await sendPicture(peers.u1003, devstack.ports.file, { conversationType: 1, targetId: 'u1001' });
      await openConversation(app.session, from);
      const image = `message-list [data-message-uid="${uid}"] .vk-image`;
      await app.session.waitFor(image, 20_000);
      await app.session.execute('document.querySelector(arguments[0]).click();', image);
      await app.session.waitFor('[data-test="image-viewer"]');
      await waitUntil(async () => (await (await app.session.find('[data-test="viewer-size"]')).text()) !== '', 'the natural size');
      expect(await (await app.session.find('[data-test="viewer-size"]')).text()).toMatch(/^\d+ × \d+$/);
      const zoomIn = await app.session.find('[data-test="zoom-in"]');
      await zoomIn.click();
      await zoomIn.type('+');
      expect(await (await app.session.find('[data-test="viewer-zoom"]')).text()).toBe('144%');
      await (await app.session.find('[data-test="rotate-right"]')).click();
      const transform = await app.session.execute<string>("return document.querySelector('[data-test=\"viewer-image\"]').style.transform;");
      expect(transform).toContain('rotate(90deg)');
      await zoomIn.type('\uE00C');
      await waitUntil(async () => app.session.execute<boolean>("return document.querySelector('[data-test=\"image-viewer\"]') === null;"), 'the viewer to close');
    });
  });

  describe('as a plain member', () => {
    let app: Velmora;
    beforeAll(async () => {
      // 许安然 leaves 产品周会 again, so that a plain member has a friend to add.
      const kicked = await peers.u1001.business('POST', '/group/kick', devstack.ports.business, { groupId: 'g2001', memberIds: ['u1005'] });
      expect(kicked.code).toBe(200);
      app = await switchUser('13800138003');
    }, 120_000);

    it('sees no kick control, adds a friend found by id, who then receives the group messages', async () => {
      await openPanel(app, G2001);
      expect(await app.session.execute<number>("return document.querySelectorAll('[data-test=\"member-kick\"]').length;")).toBe(0);
      await clickInPanel(app, '[data-test="group-add"]');
      await clickWhenShown(app.session, '.el-dialog input[placeholder="搜索成员..."]');
      await (await app.session.find('.el-dialog input[placeholder="搜索成员..."]')).type('U1005');
      await clickWhenShown(app.session, '[data-candidate-id="u1005"]');
      await clickWhenShown(app.session, '[data-test="add-member-confirm"]');
      await waitForToast(app.session, '已添加群成员');
      await waitUntil(async () => (await panelMembers(app)).includes('u1005'), 'the added member in the panel');
      const text = `welcome back ${stamp}`;
      await peers.u1001.sendText(G2001, text);
      await peers.u1005.waitForEvent('the group message', isText(G2001, text));
    });

    it("has a forged kick refused by the server", async () => {
      const cookie = await storageItem(app.session, 'rong_processed_cookie');
      const reply = await app.invoke('api_request', {
        request: {
          url: `http://127.0.0.1:${devstack.ports.business}/group/kick`,
          method: 'post',
          headers: { 'Content-Type': 'application/json', Cookie: cookie ?? '' },
          params: {},
          data: { groupId: 'g2001', memberIds: ['u1004'] },
        },
      });
      expect(reply.ok).toBe(true);
      expect((reply.value as { data: { code: number } }).data.code).toBe(403);
      const members = await peers.u1001.business('GET', '/group/g2001/members', devstack.ports.business);
      expect((members.result as { user: { id: string } }[]).map((m) => m.user.id)).toContain('u1004');
    });
  });
});
