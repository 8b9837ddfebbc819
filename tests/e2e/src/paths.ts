import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The executable under test: $VELMORA_EXE, else build/native/velmora. */
export function velmoraExecutable(): string {
  return path.resolve(repoRoot, process.env.VELMORA_EXE ?? 'build/native/velmora');
}

/** velmora-devstack: $VELMORA_DEVSTACK, else the first build that has one; undefined if none. */
export function devstackExecutable(): string | undefined {
  const candidates = process.env.VELMORA_DEVSTACK
    ? [process.env.VELMORA_DEVSTACK]
    : ['build/devstack/velmora-devstack', 'build-devstack/devstack/velmora-devstack'];
  return candidates.map((candidate) => path.resolve(repoRoot, candidate)).find(existsSync);
}

export const artifactsDir = path.resolve(repoRoot, 'tests/e2e/artifacts');
