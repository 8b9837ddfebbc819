// A devstack restart in the middle of a conversation: the program shows that it is
// reconnecting, a message written meanwhile goes out once afterwards, and nothing is lost.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { builtInPorts, waitUntil, type Profile, type Velmora } from '../src/index.js';
import { devstackExecutable } from '../src/paths.js';
import { isPortOpen, start, type Running } from '../src/processes.js';
import { connectionStatus, drawnMessages, openConversation, sendFromComposer, waitForMessage } from './im/chat-steps.js';
import { ImPeer } from './im/im-peer.js';
import { LIN, startTwoUsers, stopTwoUsers } from './im/two-users.js';

const ME = { conversationType: 1, targetId: 'u1003' };

describe('IM: a devstack restart loses nothing', () => {
  const display = inject('display');
  const dataDir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-restart-'));
  let devstack: Running | undefined;
  let profile: Profile;
  let app: Velmora;
  let peer: ImPeer | undefined;

  /** Starts the devstack on the built-in ports with the same data directory each time. */
  async function startServices(): Promise<void> {
    const executable = devstackExecutable() as string;
    devstack = start(
      executable,
      ['--data', dataDir, '--business-port', String(builtInPorts.business), '--file-port', String(builtInPorts.file), '--im-port', String(builtInPorts.im), '--seed', 'demo'],
      process.env,
    );
    await waitUntil(async () => (await Promise.all(Object.values(builtInPorts).map(isPortOpen))).every(Boolean), 'the devstack');
  }

  beforeAll(async () => {
    await startServices();
    ({ peer, profile, app } = await startTwoUsers(display, builtInPorts));
  }, 120_000);

  afterAll(async () => {
    await stopTwoUsers({ app, peer, profile });
    await devstack?.stop();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('keeps every message across the restart, the one written while it was down included', async () => {
    await openConversation(app.session, LIN);
    await peer?.sendText(ME, 'before the restart');
    await waitForMessage(app.session, 'before the restart');

    await devstack?.stop();
    peer?.close();
    await waitUntil(async () => (await connectionStatus(app.session)) !== 'connected', 'the reconnecting line');
    await sendFromComposer(app.session, 'written while down');
    await waitForMessage(app.session, 'written while down', 'sending');

    await startServices();
    peer = await ImPeer.signIn(builtInPorts, '13800138001');
    await waitForMessage(app.session, 'written while down', 'sent');
    await waitUntil(async () => (await connectionStatus(app.session)) === 'connected', 'the connection to come back');
    await peer.sendText(ME, 'after the restart');
    await waitForMessage(app.session, 'after the restart');

    const texts = (await drawnMessages(app.session)).map((m) => m.text);
    for (const text of ['before the restart', 'written while down', 'after the restart']) {
      expect(texts.filter((t) => t === text)).toHaveLength(1);
    }
    const history = await peer.request<{ messages: { content: { content?: string } }[] }>('getHistory', { ...ME, count: 100 });
    expect(history.messages.filter((m) => m.content.content === 'written while down')).toHaveLength(1);
  });
});
