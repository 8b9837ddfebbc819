// Live-arrival latency: a message sent by another user, from the send to its row in velmora's
// open message list, against a raw WebSocket client signed in as the same user, which only
// reads the push. Both watch the same messages in the same run; the figure is the p50.
// A second phase measures the engine's own floor: a bare WebSocket opened inside the same
// webview, for a user that velmora is not signed in as (so that velmora's handling of the
// first user's pushes cannot delay it), against a raw client of that user. The frames of a
// page's WebSocket reach it through WebKit's network process, which a raw client doesn't pay.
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
const floorReader = { phone: '13800138005', id: 'u1005' };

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

// Installed before sign-in: every socket the page opens also tells when a message push reached
// the page, ahead of the page's own handler (a listener added in the constructor runs first).
const framesInPage = `
  window.__frames = {};
  const PageSocket = window.WebSocket;
  window.WebSocket = class extends PageSocket {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (frame) => {
        const at = performance.timeOrigin + performance.now();
        const uid = frame.data.includes('"push":"event"') && /"messageUId":"([^"]+)"/.exec(frame.data)?.[1];
        if (uid) window.__frames[uid] ??= at;
      });
    }
  };`;

const rowArrivalsInPage = `
  window.__arrivals = {};
  const list = document.querySelector('message-list');
  new MutationObserver((records) => {
    const at = performance.timeOrigin + performance.now();
    for (const record of records) for (const node of record.addedNodes) {
      const uid = node.dataset?.messageUid;
      if (uid && !(uid in window.__arrivals)) window.__arrivals[uid] = at;
    }
  }).observe(list, { childList: true, subtree: true });`;

// The same handshake as rawSession, from inside the page; reports when it is signed in.
const bareSocketInPage = `
  const [url, appKey, token, done] = arguments;
  window.__arrivals = {};
  const socket = new WebSocket(url);
  window.__bareSocket = socket;
  socket.onmessage = (frame) => {
    const at = performance.timeOrigin + performance.now();
    const data = JSON.parse(frame.data);
    if (data.push === 'event' && data.event.type === 'message') window.__arrivals[data.event.message.messageUId] = at;
    else if (data.id === 1) done(data.ok ? 'signed in' : JSON.stringify(data.error));
  };
  socket.onopen = () => socket.send(JSON.stringify({ id: 1, op: 'connect', args: { appKey, token } }));
  socket.onerror = () => done('the socket failed');`;

const fixed = (value) => value.toFixed(2);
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
  const openRaw = async (user) => {
    const session = await rawSession(im, await imToken(business, user.phone), (message, at) => {
      if (user !== sender && message.senderUserId === sender.id) rawArrivals.set(message.messageUId, at);
    });
    sessions.push(session);
    return session;
  };
  const send = await openRaw(sender);
  let clientId = 0;
  const sendText = (to, text) =>
    send.request('sendMessage', {
      conversationType: 1, targetId: to.id, messageType: 'RC:TxtMsg', content: { content: text }, clientId: `live-bench-${clientId++}`,
    });

  /** Sends `messages` texts to `to` and gives each one's send → raw client and send → page times. */
  const measure = async (to, { framesToo = false } = {}) => {
    const sent = [];
    for (let i = 0; i < messages; i += 1) {
      const before = now();
      const { message } = await sendText(to, `live ${i}`);
      sent.push({ uid: message.messageUId, at: before });
      await harness.waitUntil(() => rawArrivals.has(message.messageUId), 'the raw client to get the push');
      // Well past the page's own handling, so that one message does not queue behind another.
      await new Promise((resolve) => setTimeout(resolve, 150));
    }
    await harness.waitUntil(
      async () => (await app.session.execute(`return Object.keys(window.__arrivals).length;`)) >= messages,
      'every arrival in the page',
    );
    const pageArrivals = await app.session.execute('return window.__arrivals;');
    const frames = framesToo ? await app.session.execute('return window.__frames;') : {};
    return {
      page: sent.map(({ uid, at }) => pageArrivals[uid] + PAGE_CLOCK_LAG_MS - at),
      raw: sent.map(({ uid, at }) => rawArrivals.get(uid) - at),
      // Both ends on the page's floored clock: a single value is off by up to 1 ms, the mean is not.
      frameToRow: framesToo ? sent.map(({ uid }) => pageArrivals[uid] - frames[uid]) : [],
    };
  };
  const report = (label, { page, raw }) => {
    const p50 = percentile(page, 0.5);
    const rawP50 = percentile(raw, 0.5);
    console.log(`${label.padEnd(34)} p50 ${fixed(p50)} ms, p90 ${fixed(percentile(page, 0.9))} ms; raw client p50 ${fixed(rawP50)} ms; ratio ${fixed(p50 / rawP50)}`);
    return p50;
  };

  await openRaw(reader);
  await openRaw(floorReader);
  app = await harness.launchVelmora({ display: xvfb.display, profile });
  await app.session.execute(framesInPage);
  await steps.signInByPhone(app.session, reader.phone);
  // A first message puts the conversation in the list; it is opened as a user opens it.
  await sendText(reader, 'warm-up');
  await chat.openConversation(app.session, { conversationType: 1, targetId: sender.id });
  await app.session.waitFor('message-list [data-message-uid]');
  await app.session.execute(rowArrivalsInPage);
  console.log(`live arrival, ${messages} messages from ${sender.id}, send to arrival:`);
  const rows = await measure(reader, { framesToo: true });
  const row = report(`row in velmora's open list (${reader.id}):`, rows);
  const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
  console.log(`  of which the page's own work, push frame to row: mean ${fixed(mean(rows.frameToRow))} ms`);

  const signedIn = await app.session.executeAsync(bareSocketInPage, `ws://127.0.0.1:${im}/`, appKey, await imToken(business, floorReader.phone));
  if (signedIn !== 'signed in') throw new Error(`the page's bare socket: ${signedIn}`);
  const floor = report(`bare WebSocket in the page (${floorReader.id}):`, await measure(floorReader));
  await app.session.execute('window.__bareSocket.close();');
  console.log(`velmora's row against the page's bare socket: p50 ${fixed(row / floor)}`);
} finally {
  for (const session of sessions) session.close();
  await app?.close();
  profile.remove();
  await devstack.stop();
  await xvfb.stop();
  await bus.stop();
}
