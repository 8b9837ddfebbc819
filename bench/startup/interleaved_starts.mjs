// Starts velmora ROUNDS times (default 5) under one virtual display and session bus, each time on
// a fresh profile, and measures each start with `measure(app)`. With COMPARE_EXE another build is
// started in the same, interleaved rounds (say, one from before a change). Returns the results
// per program name, in round order.
import path from 'node:path';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const { startSessionBus } = await import(path.join(process.env.HARNESS_DIR, 'src/session_bus.js'));

export const rounds = Number(process.env.ROUNDS ?? 5);

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export async function measureInterleavedStarts(measure) {
  const programs = [
    { name: 'velmora', binary: process.env.VELMORA_EXE },
    ...(process.env.COMPARE_EXE ? [{ name: 'velmora (compare)', binary: process.env.COMPARE_EXE }] : []),
  ];
  const results = new Map(programs.map(({ name }) => [name, []]));
  const bus = await startSessionBus();
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const xvfb = await harness.startXvfb();
  try {
    for (let round = 0; round < rounds; round += 1) {
      for (const { name, binary } of programs) {
        // The harness starts whatever VELMORA_EXE names.
        process.env.VELMORA_EXE = binary;
        const profile = harness.makeProfile();
        const app = await harness.launchVelmora({ display: xvfb.display, profile });
        try {
          results.get(name).push(await measure(app));
        } finally {
          await app.close();
          profile.remove();
        }
      }
    }
  } finally {
    await xvfb.stop();
    await bus.stop();
  }
  return results;
}
