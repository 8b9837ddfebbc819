// A stand-in notification server, dock and file manager on the run's session bus (the
// velmora_fake_notification_server helper): what the window asked of the desktop, as records.
import { spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';

import { velmoraExecutable } from './paths.js';
import { waitUntil } from './processes.js';

/** One call the desktop received, as the helper prints it. */
export interface DesktopCall {
  call: 'Notify' | 'CloseNotification' | 'LauncherEntry.Update' | 'ShowItems' | 'activated' | 'unknown command';
  id?: number;
  replaces?: number;
  summary?: string;
  body?: string;
  actions?: string[];
  desktopEntry?: string;
  known?: boolean;
  uri?: string;
  count?: number;
  countVisible?: boolean;
  /** ShowItems: the files to show in the file manager. */
  uris?: string[];
}

export interface FakeDesktop {
  /** Every call so far, in order. */
  readonly calls: DesktopCall[];
  /** Waits for the first call (after `after` calls) that `matches`, and returns it. */
  waitForCall(what: string, matches: (call: DesktopCall) => boolean, after?: number): Promise<DesktopCall>;
  /** Clicks notification `id`, as a user would. */
  activate(id: number): void;
  stop(): Promise<void>;
}

const helper = () => path.join(path.dirname(velmoraExecutable()), 'velmora_fake_notification_server');

/** Starts the helper; resolves once it owns the notification server's and the file manager's names. */
export async function startFakeDesktop(): Promise<FakeDesktop> {
  const child: ChildProcess = spawn(helper(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const calls: DesktopCall[] = [];
  let pending = '';
  let isReady = false;
  child.stdout!.on('data', (chunk: Buffer) => {
    pending += chunk.toString();
    const lines = pending.split('\n');
    pending = lines.pop() ?? '';
    for (const line of lines) {
      if (line === 'ready') isReady = true;
      else if (line !== '') calls.push(JSON.parse(line) as DesktopCall);
    }
  });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  await waitUntil(async () => {
    if (child.exitCode !== null) throw new Error('the fake notification server exited');
    return isReady;
  }, 'the fake notification server');

  const found = (matches: (call: DesktopCall) => boolean, after: number) => calls.slice(after).find(matches);
  return {
    calls,
    async waitForCall(what, matches, after = 0) {
      await waitUntil(async () => found(matches, after) !== undefined, what);
      return found(matches, after)!;
    },
    activate(id) {
      child.stdin!.write(`activate ${id}\n`);
    },
    async stop() {
      if (child.exitCode === null) {
        child.kill();
        await exited;
      }
    },
  };
}
