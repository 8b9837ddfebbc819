// Chat between two users: the real program signed in as 陈嘉怡 (u1003), and a test peer
// speaking the IM protocol as 林书瑶 (u1001), against a fresh devstack with demo data.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { startDevstack, waitUntil, type Devstack, type Profile, type Velmora } from '../src/index.js';
import {
  chooseFromMenu,
  drawnMessages,
  hasRow,
  messageSelector,
  openConversation,
  rowSelector,
  rowText,
  sendFromComposer,
  waitForMessage,
  waitForPreview,
} from './im/chat-steps.js';
import { type ImPeer, type WireEvent } from './im/im-peer.js';
import { LIN, ME, startTwoUsers, stopTwoUsers } from './im/two-users.js';
import { waitForRoute, waitForToast } from './page-steps.js';

const GROUP = { conversationType: 3, targetId: 'g2001' };

const HOSTILE_TEXTS = [
  '<img src=x onerror="window.__pwned=1">',
  '<script>window.__pwned=2</script>',
  '"><svg onload="window.__pwned=3">',
  '<b>bold</b> &amp; <a href="javascript:window.__pwned=4">link</a>',
];

describe('IM: chat between two users', () => {
  const display = inject('display');
  let devstack: Devstack;
  let profile: Profile;
  let app: Velmora;
  let peer: ImPeer;
  const stamp = Date.now().toString(36);

  beforeAll(async () => {
    devstack = await startDevstack();
    ({ peer, profile, app } = await startTwoUsers(display, devstack.ports));
  }, 120_000);

  afterAll(async () => {
    await stopTwoUsers({ app, peer, profile });
    await devstack?.stop();
  });

  const isMessageTo = (target: { conversationType: number; targetId: string }, text: string) => (event: WireEvent) =>
    event.type === 'message' &&
    event.message?.conversationType === target.conversationType &&
    event.message.targetId === target.targetId &&
    event.message.content.content === text;

  it('delivers a private message live into both lists, and a reply back', async () => {
    const text = `hello ${stamp}`;
    await peer.sendText({ conversationType: 1, targetId: ME }, text);
    await waitForPreview(app.session, LIN, text);
    expect(await rowText(app.session, LIN, 'name')).toBe('林书瑶');
    await openConversation(app.session, LIN);
    await waitForMessage(app.session, text);

    const reply = `reply ${stamp}`;
    await sendFromComposer(app.session, reply);
    await waitForMessage(app.session, reply);
    await waitForPreview(app.session, LIN, reply);
    const event = await peer.waitForEvent('the reply', isMessageTo({ conversationType: 1, targetId: ME }, reply));
    expect(event.message?.senderUserId).toBe(ME);
  });

  it("shows a group message with the sender's name in the group", async () => {
    const members = await peer.business('GET', `/group/${GROUP.targetId}/members`, devstack.ports.business);
    const lin = (members.result as { user: { id: string; nickname: string }; groupNickname?: string }[]).find((m) => m.user.id === 'u1001');
    const expectedName = lin?.groupNickname || lin?.user.nickname;
    const text = `group hello ${stamp}`;
    await peer.sendText(GROUP, text);
    await openConversation(app.session, GROUP);
    await waitForMessage(app.session, text);
    await waitUntil(async () => (await drawnMessages(app.session)).some((m) => m.text === text && m.sender === expectedName), 'the group name');
  });

  it('recalls an own message and deletes a received one', async () => {
    await openConversation(app.session, LIN);
    const own = await (async () => {
      await sendFromComposer(app.session, `recall me ${stamp}`);
      return waitForMessage(app.session, `recall me ${stamp}`);
    })();
    await chooseFromMenu(app.session, messageSelector(own.uid), '撤回');
    await waitUntil(async () => (await drawnMessages(app.session)).some((m) => m.uid === own.uid && m.text === '你撤回了一条消息'), 'the recall notice');
    await peer.waitForEvent('the recall', (e) => e.type === 'recall' && e.message?.messageUId === own.uid);

    const received = await peer.sendText({ conversationType: 1, targetId: ME }, `delete me ${stamp}`);
    await waitForMessage(app.session, `delete me ${stamp}`);
    await chooseFromMenu(app.session, messageSelector(received.messageUId), '删除');
    await waitUntil(async () => !(await drawnMessages(app.session)).some((m) => m.uid === received.messageUId), 'the message to go');
  });

  it('pins a conversation and turns do-not-disturb on', async () => {
    await chooseFromMenu(app.session, rowSelector(GROUP), '置顶会话');
    await waitUntil(
      async () =>
        app.session.execute<boolean>(
          "const first = document.querySelector('conversation-list .vk-conv-row'); return first.dataset.targetId === arguments[0] && first.classList.contains('is-top');",
          GROUP.targetId,
        ),
      'the pinned group on top',
    );
    await chooseFromMenu(app.session, rowSelector(LIN), '消息免打扰');
    await waitUntil(
      async () => app.session.execute<boolean>('return document.querySelector(arguments[0] + " .vk-dnd") !== null;', rowSelector(LIN)),
      'the do-not-disturb mark',
    );
  });

  it('forwards a message to the target typed into the prompt', async () => {
    await openConversation(app.session, LIN);
    const text = `forward me ${stamp}`;
    const sent = await peer.sendText({ conversationType: 1, targetId: ME }, text);
    await waitForMessage(app.session, text);
    await app.session.execute("window.prompt = () => '3&g2001';");
    await chooseFromMenu(app.session, messageSelector(sent.messageUId), '转发');
    const event = await peer.waitForEvent('the forwarded copy', isMessageTo(GROUP, text));
    expect(event.message?.senderUserId).toBe(ME);
  });

  it('shows hostile markup as text in the message list and the conversation list', async () => {
    await openConversation(app.session, LIN);
    for (const text of HOSTILE_TEXTS) await peer.sendText({ conversationType: 1, targetId: ME }, text);
    for (const text of HOSTILE_TEXTS) await waitForMessage(app.session, text);
    await waitForPreview(app.session, LIN, HOSTILE_TEXTS[HOSTILE_TEXTS.length - 1]);
    const injected = await app.session.execute<number>(
      "return document.querySelectorAll('message-list script, message-list svg, message-list b, message-list [onerror], message-list [onload], conversation-list b, conversation-list img[src=\"x\"]').length;",
    );
    expect(injected).toBe(0);
    expect(await app.session.execute('return window.__pwned === undefined;')).toBe(true);
  });

  it('pages older messages in when scrolled to the top of a long conversation', async () => {
    const total = 160;
    for (let i = 0; i < total; i += 1) await peer.sendText({ conversationType: 1, targetId: ME }, `page ${stamp} #${i}`);
    await openConversation(app.session, LIN);
    await waitForMessage(app.session, `page ${stamp} #${total - 1}`);
    const drawnCount = () => app.session.execute<number>("return document.querySelectorAll('message-list [data-key]').length;");
    expect(await drawnCount()).toBeLessThan(total);
    await waitUntil(async () => {
      await app.session.execute("document.querySelector('message-list .vk-msg-scroll').scrollTop = 0;");
      return (await drawnMessages(app.session)).some((m) => m.text === `page ${stamp} #0`);
    }, 'the oldest message after scrolling up');
  });

  it('counts a message as unread when it arrives in the open conversation while another screen is shown', async () => {
    const navUnread = async () =>
      Number(
        await app.session.execute<string>(
          'const badge = document.querySelector(\'[data-test="nav-unread"]\'); return badge ? badge.textContent : "0";',
        ),
      );
    // The total leaves do-not-disturb conversations out; an earlier test turned it on here.
    if (await app.session.execute<boolean>('return document.querySelector(arguments[0] + " .vk-dnd") !== null;', rowSelector(LIN))) {
      await chooseFromMenu(app.session, rowSelector(LIN), '取消免打扰');
      await waitUntil(
        async () => app.session.execute<boolean>('return document.querySelector(arguments[0] + " .vk-dnd") === null;', rowSelector(LIN)),
        'do-not-disturb off',
      );
    }
    await openConversation(app.session, LIN);
    await app.session.navigateToRoute('/Main/Friend');
    await waitForRoute(app.session, '#/Main/Friend');
    const before = await navUnread();
    const text = `while away ${stamp}`;
    await peer.sendText({ conversationType: 1, targetId: ME }, text);
    await waitUntil(async () => (await navUnread()) === before + 1, 'the Messages entry to count the message');

    // Coming back reopens the conversation that was open, and the user reads it there.
    await app.session.navigateToRoute('/Main/Message');
    await waitForPreview(app.session, LIN, text);
    await waitUntil(async () => {
      const row = await app.session.execute<{ badge: string | null; isOpen: boolean }>(
        'const row = document.querySelector(arguments[0]); const badge = row.querySelector(".vk-badge"); return { badge: badge && badge.textContent, isOpen: row.classList.contains("is-open") };',
        rowSelector(LIN),
      );
      return row.isOpen && row.badge === null;
    }, 'the conversation reopened and read');
  });

  it('removes the group a second after a live kick notice and tells the user', async () => {
    expect(await hasRow(app.session, GROUP)).toBe(true);
    const kick = await peer.business('POST', '/group/kick', devstack.ports.business, { groupId: GROUP.targetId, memberIds: [ME] });
    expect(kick.code).toBe(200);
    await waitForToast(app.session, '您已被 林书瑶 踢出群聊');
    await waitUntil(async () => !(await hasRow(app.session, GROUP)), 'the group to leave the list');
  });
});
