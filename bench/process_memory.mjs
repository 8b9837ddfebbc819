// Memory of the window's processes, for the benchmarks that follow it through one operation.
import { readFileSync } from 'node:fs';

const mebibyte = 1024 * 1024;

// Resident and unique (private) memory of one process, in bytes.
export function memoryOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0) * 1024;
    const name = readFileSync(`/proc/${pid}/comm`, 'latin1').trim();
    return { name, rss: field('Rss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return undefined;
  }
}

// Samples `pids` every 20 ms from now on; `stop()` resolves with each one's memory at the start
// and its peak since.
export function samplePeaks(pids) {
  const before = new Map(pids.map((pid) => [pid, memoryOf(pid)]));
  const peak = new Map(pids.map((pid) => [pid, { ...before.get(pid) }]));
  let isSampling = true;
  const sampler = (async () => {
    while (isSampling) {
      for (const pid of pids) {
        const now = memoryOf(pid);
        const top = peak.get(pid);
        if (now && top) {
          top.rss = Math.max(top.rss, now.rss);
          top.uss = Math.max(top.uss, now.uss);
        }
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  })();
  return {
    async stop() {
      isSampling = false;
      await sampler;
      return pids.flatMap((pid) => {
        const start = before.get(pid);
        const top = peak.get(pid);
        return start && top ? [{ start, top }] : [];
      });
    },
  };
}

// One line per process: its growth to the peak, also as a multiple of `payloadBytes`.
export function printGrowth(samples, payloadBytes) {
  const mib = (bytes) => (bytes / mebibyte).toFixed(1);
  for (const { start, top } of samples) {
    console.log(
      `${start.name.padEnd(16)} RSS ${mib(start.rss)} -> ${mib(top.rss)} MiB ` +
        `(+${mib(top.rss - start.rss)}, ${((top.rss - start.rss) / payloadBytes).toFixed(2)}x file), ` +
        `USS +${mib(top.uss - start.uss)} MiB`,
    );
  }
}
