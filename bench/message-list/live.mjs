// Live-arrival latency: a message sent by another user, from the send to its row in velmora's
// open message list, against a raw WebSocket client signed in as the same user, which only
// reads the push. Both watch the same messages in the same run; the figure is the p50.
// Driven through the end-to-end harness (compiled by live.sh); starts the devstack on its
// built-in ports.
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const steps = await import(path.join(process.env.HARNESS_DIR, 'tests/page-steps.js'));
const chat = await import(path.join(process.env.HARNESS_DIR, 'tests/im/chat-steps.js'));
const { startSessionBus } = await import(path.join(process.env.HARNESS_DIR, 'src/session_bus.js'));
const messages = Number(process.env.MESSAGES ?? 60);
const appKey = process.env.IM_APP_KEY ?? 'velmoradev001';
const reader = { phone: '13800138001', id: 'u1001' };
const sender = { phone: '13800138003', id: 'u1003' };

const now = () => performance.timeOrigin + performance.now();
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

async function imToken(businessPort, phone) {
  const response = await fetch(`http://127.0.0.1:${businessPort}/user/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ region: '86', phone, password: steps.DEMO_PASSWORD }),
  });
  const body = await response.json();
  if (body.code !== 200) throw new Error(`sign-in of ${phone} failed: ${JSON.stringify(body)}`);
  return body.result.token;
}

/** A bare IM session: requests matched to answers, and a hook for every pushed message. */
async function rawSession(imPort, token, onMessage) {
  const socket = new WebSocket(`ws://127.0.0.1:${imPort}/`);
  const waiting = new Map();
  let nextId = 1;
  socket.addEventListener('message', (frame) => {
    const arrived = now();
    const data = JSON.parse(String(frame.data));
    if (data.push === 'event' && data.event.type === 'message') onMessage(data.event.message, arrived);
    else if (typeof data.id === 'number') waiting.get(data.id)?.(data);
  });
  await new Promise((resolve, reject) => {
    socket.addEventListener('open', resolve, { once: true });
    socket.addEventListener('error', reject, { once: true });
  });
  const request = (op, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, (answer) => {
        waiting.delete(id);
        if (answer.ok) resolve(answer.result);
        else reject(new Error(`${op}: ${JSON.stringify(answer.error)}`));
      });
      socket.send(JSON.stringify({ id, op, args }));
    });
  await request('connect', { appKey, token });
  // The service closes a session silent for a minute.
  const pinger = setInterval(() => void request('ping', {}).catch(() => undefined), 15_000);
  return { request, close: () => (clearInterval(pinger), socket.close()) };
}

// The webview's clock has 1 ms steps and is floored twice: its time origin to the millisecond
// and the time since then to the millisecond. A page time thus lies before the event, by 1 ms on
// average: the origin's lost fraction (the same for a whole run, anywhere in [0, 1) ms) plus the
// lost fraction of each reading (0.5 ms on average). The mean is added back; a single run's
// figure is still off by up to 0.5 ms either way, so compare medians over several runs.
const PAGE_CLOCK_LAG_MS = 1;

const arrivalsInPage = `
  window.__arrivals = {};
  const list = document.querySelector('message-list');
  new MutationObserver((records) => {
    const at = performance.timeOrigin + performance.now();
    for (const record of records) for (const node of record.addedNodes) {
      const uid = node.dataset?.messageUid;
      if (uid && !(uid in window.__arrivals)) window.__arrivals[uid] = at;
    }
  }).observe(list, { childList: true, subtree: true });`;

const bus = await startSessionBus();
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
const xvfb = await harness.startXvfb();
const devstack = await harness.startDevstack();
const profile = harness.makeProfile();
let app;
const sessions = [];
try {
  const { business, im } = devstack.ports;
  const rawArrivals = new Map();
  const raw = await rawSession(im, await imToken(business, reader.phone), (message, at) => {
    if (message.senderUserId === sender.id) rawArrivals.set(message.messageUId, at);
  });
  const send = await rawSession(im, await imToken(business, sender.phone), () => undefined);
  sessions.push(raw, send);
  let clientId = 0;
  const sendText = (text) =>
    send.request('sendMessage', {
      conversationType: 1, targetId: reader.id, messageType: 'RC:TxtMsg', content: { content: text }, clientId: `live-bench-${clientId++}`,
    });

  app = await harness.launchVelmora({ display: xvfb.display, profile });
  await steps.signInByPhone(app.session, reader.phone);
  // A first message puts the conversation in the list; it is opened as a user opens it.
  await sendText('warm-up');
  await chat.openConversation(app.session, { conversationType: 1, targetId: sender.id });
  await app.session.waitFor('message-list [data-message-uid]');
  await app.session.execute(arrivalsInPage);

  const sent = [];
  for (let i = 0; i < messages; i += 1) {
    const before = now();
    const { message } = await sendText(`live ${i}`);
    sent.push({ uid: message.messageUId, at: before });
    await harness.waitUntil(() => rawArrivals.has(message.messageUId), 'the raw client to get the push');
    // Well past the page's own handling, so that one message does not queue behind another.
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  await harness.waitUntil(
    async () => (await app.session.execute(`return Object.keys(window.__arrivals).length;`)) >= messages,
    'every row in the open list',
  );
  const pageArrivals = await app.session.execute('return window.__arrivals;');
  const velmora = sent.map(({ uid, at }) => pageArrivals[uid] + PAGE_CLOCK_LAG_MS - at);
  const baseline = sent.map(({ uid, at }) => rawArrivals.get(uid) - at);
  const fixed = (value) => value.toFixed(2);
  console.log(`live arrival, ${messages} messages from ${sender.id} to ${reader.id}, send to arrival:`);
  console.log(`raw WebSocket client (same user): p50 ${fixed(percentile(baseline, 0.5))} ms, p90 ${fixed(percentile(baseline, 0.9))} ms`);
  console.log(`row in velmora's open list:       p50 ${fixed(percentile(velmora, 0.5))} ms, p90 ${fixed(percentile(velmora, 0.9))} ms`);
  console.log(`ratio to the raw client: p50 ${fixed(percentile(velmora, 0.5) / percentile(baseline, 0.5))}`);
} finally {
  for (const session of sessions) session.close();
  await app?.close();
  profile.remove();
  await devstack.stop();
  await xvfb.stop();
  await bus.stop();
}
