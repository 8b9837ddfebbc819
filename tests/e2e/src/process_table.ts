// Finds the programs a test started through the driver, by their profile directory.
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';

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

/**
 * Of those, `program` itself and the WebKit processes that serve its window. Not the desktop's
 * helpers that it may have started (a session bus a bare start autolaunches, say): they outlive
 * it by design.
 */
export function windowProcessesUsingProfile(profileDir: string, program: string): number[] {
  return processesUsingProfile(profileDir).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === program || readFileSync(`/proc/${pid}/comm`, 'latin1').startsWith('WebKit');
    } catch {
      return false; // gone meanwhile
    }
  });
}
