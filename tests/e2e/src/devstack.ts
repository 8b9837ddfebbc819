// A fresh velmora-devstack (business server, file server, IM service) with its own data.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { devstackExecutable } from './paths.js';
import { isPortOpen, start, waitUntil, type Running } from './processes.js';

export interface DevstackPorts {
  business: number;
  file: number;
  im: number;
}

/**
 * The ports velmora was built to talk to (cmake/settings.cmake defaults). The page's server
 * addresses are compiled in, so a devstack for the real program must listen on these.
 */
export const builtInPorts: DevstackPorts = { business: 8080, file: 8000, im: 8090 };

export interface Devstack {
  readonly ports: DevstackPorts;
  /** The data directory: `devstack.sqlite` and the uploads. */
  readonly dataDir: string;
  output(): string;
  stop(): Promise<void>;
}

export async function startDevstack(
  ports: DevstackPorts = builtInPorts,
  seed: 'demo' | 'none' = 'demo',
): Promise<Devstack> {
  const executable = devstackExecutable();
  if (!executable) throw new Error('velmora-devstack is not built (set VELMORA_DEVSTACK)');
  for (const port of Object.values(ports)) {
    if (await isPortOpen(port)) throw new Error(`port ${port} is already taken`);
  }
  const dataDir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-devstack-'));
  const args = [
    '--data', dataDir,
    '--business-port', String(ports.business),
    '--file-port', String(ports.file),
    '--im-port', String(ports.im),
    ...(seed === 'demo' ? ['--seed', 'demo'] : []),
  ];
  const server: Running = start(executable, args, process.env);
  try {
    await waitUntil(async () => {
      if (server.process.exitCode !== null) throw new Error(`devstack exited: ${server.output()}`);
      const open = await Promise.all(Object.values(ports).map(isPortOpen));
      return open.every(Boolean);
    }, 'velmora-devstack');
  } catch (error) {
    await server.stop();
    rmSync(dataDir, { recursive: true, force: true });
    throw error;
  }
  return {
    ports,
    dataDir,
    output: () => server.output(),
    async stop() {
      await server.stop();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
