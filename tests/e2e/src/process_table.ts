// Finds the programs a test started through the driver, by their profile directory.
import { readFileSync, readdirSync } from 'node:fs';

/** Process ids of live processes whose environment mentions `profileDir`. */
export function processesUsingProfile(profileDir: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'latin1');
      const status = readFileSync(`/proc/${entry}/status`, 'latin1');
      if (environ.includes(profileDir) && !/^State:\s+Z/m.test(status)) found.push(Number(entry));
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}
