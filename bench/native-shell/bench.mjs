// Start-up to first paint, bridge round trips and in-page fetches of velmora, each against a
// baseline measured in the same run. Driven through the end-to-end harness (compiled by run.sh).
import { statSync } from 'node:fs';
import path from 'node:path';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const velmora = process.env.VELMORA_EXE;
const baseline = process.env.BASELINE_EXE;
const startupRounds = Number(process.env.STARTUP_ROUNDS ?? 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (value) => value.toFixed(2);

// Wall-clock time from asking the driver for a session (which starts the program) to the
// page's first contentful paint, read from the Paint Timing API.
async function startupToFirstPaint(display, binary) {
  const profile = harness.makeProfile();
  const requested = Date.now();
  const program = await harness.startDrivenProgram(binary, { display, profile });
  try {
    let painted;
    await harness.waitUntil(async () => {
      painted = await program.session.execute(
        `const paint = performance.getEntriesByType('paint')
           .find((entry) => entry.name === 'first-contentful-paint');
         return paint ? performance.timeOrigin + paint.startTime : null;`,
      );
      return painted !== null;
    }, 'first contentful paint');
    return painted - requested;
  } finally {
    await program.close();
    profile.remove();
  }
}

const inPageTimings = `
  const done = arguments[arguments.length - 1];
  // WebKit rounds performance.now() to whole milliseconds, so each sample times a batch of
  // sequential calls and keeps the mean.
  const measure = async (call, rounds, batch = 20) => {
    const times = [];
    for (let round = 0; round < rounds; round += 1) {
      const start = performance.now();
      for (let i = 0; i < batch; i += 1) await call();
      times.push((performance.now() - start) / batch);
    }
    times.sort((a, b) => a - b);
    return { p50: times[Math.floor(rounds * 0.5)], p99: times[Math.floor(rounds * 0.99)] };
  };
  const ignore = () => undefined;
  (async () => ({
    unknownCommand: await measure(() => window.__velmora.invoke('bench_unknown', {}).catch(ignore), 200),
    commandRuntime: await measure(() => window.__velmora.invoke('api_request', {}).catch(ignore), 200),
    fetchEntry: await measure(() => fetch('/index.html').then((r) => r.text()), 200),
    fetchMainScript: await measure(() => fetch('/main.js').then((r) => r.text()), 30, 1),
  }))().then(done, (error) => done({ error: String(error) }));`;

const xvfb = await harness.startXvfb();
try {
  const display = xvfb.display;
  const velmoraTimes = [];
  const baselineTimes = [];
  for (let round = 0; round < startupRounds; round += 1) {
    baselineTimes.push(await startupToFirstPaint(display, baseline));
    velmoraTimes.push(await startupToFirstPaint(display, velmora));
  }
  const startVelmora = median(velmoraTimes);
  const startBaseline = median(baselineTimes);
  console.log(`start-up to first paint (median of ${startupRounds}): velmora ${startVelmora} ms, ` +
    `bare webview ${startBaseline} ms, ratio ${fixed(startVelmora / startBaseline)}`);

  const profile = harness.makeProfile();
  const app = await harness.launchVelmora({ display, profile });
  try {
    await app.session.setScriptTimeout(300_000);
    const timings = await app.session.executeAsync(inPageTimings);
    if (timings.error) throw new Error(timings.error);
    const { unknownCommand, commandRuntime, fetchEntry, fetchMainScript } = timings;
    const times = (value) => `p50 ${fixed(value.p50)} ms, p99 ${fixed(value.p99)} ms`;
    const ratio = (value) =>
      `ratio to the fetch: p50 ${fixed(value.p50 / fetchEntry.p50)}, p99 ${fixed(value.p99 / fetchEntry.p99)}`;
    console.log(`baseline, fetch of /index.html from the private origin: ${times(fetchEntry)}`);
    console.log(`bridge round trip, rejected in the shell: ${times(unknownCommand)} (${ratio(unknownCommand)})`);
    console.log(`bridge round trip through the command runtime: ${times(commandRuntime)} (${ratio(commandRuntime)})`);
    console.log(`fetch of /main.js from the private origin: ${times(fetchMainScript)}`);
  } finally {
    await app.close();
    profile.remove();
  }

  const size = (file) => statSync(file).size;
  console.log(`executable size: velmora ${size(velmora)} bytes, bare webview ${size(baseline)} bytes, ` +
    `ratio ${fixed(size(velmora) / size(baseline))} (unstripped; see the stripped figures below)`);
} finally {
  await xvfb.stop();
}
