// One virtual X display for the whole test run.
import { existsSync } from 'node:fs';

import { start, waitUntil, type Running } from './processes.js';

export interface VirtualDisplay {
  readonly display: string;
  stop(): Promise<void>;
}

function freeDisplayNumber(): number {
  for (let attempt = 0; attempt < 200; attempt += 1) {
    const number = 100 + Math.floor(Math.random() * 800);
    if (!existsSync(`/tmp/.X${number}-lock`) && !existsSync(`/tmp/.X11-unix/X${number}`)) {
      return number;
    }
  }
  throw new Error('no free X display number');
}

export async function startXvfb(): Promise<VirtualDisplay> {
  const number = freeDisplayNumber();
  const server: Running = start(
    'Xvfb',
    [`:${number}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
    process.env,
  );
  await waitUntil(
    () => existsSync(`/tmp/.X11-unix/X${number}`) || server.process.exitCode !== null,
    'Xvfb',
  );
  if (server.process.exitCode !== null) throw new Error(`Xvfb failed: ${server.output()}`);
  return { display: `:${number}`, stop: () => server.stop() };
}
