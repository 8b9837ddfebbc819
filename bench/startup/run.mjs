// Drives the start-up probe over interleaved rounds and prints each program's figures with
// their ratio to the bare webview measured in the same run; then the signed-in memory.
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const { startSessionBus } = await import(path.join(process.env.HARNESS_DIR, 'src/session_bus.js'));
const steps = await import(path.join(process.env.HARNESS_DIR, 'tests/page-steps.js'));
const rounds = Number(process.env.ROUNDS ?? 5);
const restMs = Number(process.env.REST_MS ?? 3000);

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const spread = (values, unit) => {
  const ordered = sorted(values);
  return `${median(values)} ${unit} (min ${ordered[0]}, max ${ordered[ordered.length - 1]})`;
};
const ratio = (value, base) => (value / base).toFixed(2);

function installed(command) {
  try {
    return execFileSync('sh', ['-c', `command -v ${command}`]).toString().trim() || undefined;
  } catch {
    return undefined;
  }
}

// With BREAKDOWN=1, each probe also reads the private memory of every mapping (see
// first_frame.cpp), and the closing lines say where each velmora build differs most from B0.
const breakdownFile =
  process.env.BREAKDOWN === '1' ? path.join(os.tmpdir(), `velmora-breakdown-${process.pid}.tsv`) : undefined;

function readBreakdown() {
  const kib = new Map();
  for (const line of readFileSync(breakdownFile, 'utf8').split('\n')) {
    const [processName, mapping, value] = line.split('\t');
    if (value === undefined) continue;
    const key = `${processName} ${mapping}`;
    kib.set(key, (kib.get(key) ?? 0) + Number(value));
  }
  rmSync(breakdownFile, { force: true });
  return kib;
}

/** The `count` mappings whose median private memory differs most between two programs' rounds. */
function largestDifferences(breakdowns, baseBreakdowns, count) {
  const keys = new Set([...breakdowns, ...baseBreakdowns].flatMap((kib) => [...kib.keys()]));
  const medianOf = (list, key) => median(list.map((kib) => kib.get(key) ?? 0));
  return [...keys]
    .map((key) => ({ key, kib: medianOf(breakdowns, key), baseKib: medianOf(baseBreakdowns, key) }))
    .sort((a, b) => Math.abs(b.kib - b.baseKib) - Math.abs(a.kib - a.baseKib))
    .slice(0, count);
}

// Every program starts with a fresh profile, as on a first start after installing.
function probe(display, { binary, env: programEnv }) {
  const profile = harness.makeProfile();
  try {
    const env = {
      ...process.env,
      ...programEnv,
      DISPLAY: display,
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      HOME: profile.dir,
      XDG_DATA_HOME: path.join(profile.dir, 'data'),
      XDG_CACHE_HOME: path.join(profile.dir, 'cache'),
      XDG_CONFIG_HOME: path.join(profile.dir, 'config'),
      ...(breakdownFile ? { BREAKDOWN_FILE: breakdownFile } : {}),
    };
    const line = execFileSync(process.env.PROBE_EXE, [String(restMs), binary], { env }).toString();
    return { ...JSON.parse(line), ...(breakdownFile ? { breakdown: readBreakdown() } : {}) };
  } finally {
    profile.remove();
  }
}

/** PSS (KiB) summed over the driven program's processes; the driver itself is not counted. */
function drivenPss(profileDir) {
  let total = 0;
  for (const pid of harness.processesUsingProfile(profileDir)) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'latin1').trim() === 'WebKitWebDriver') continue;
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1');
      total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // Gone meanwhile.
    }
  }
  return total;
}

const rest = () => new Promise((resolve) => setTimeout(resolve, restMs));

async function bareAtRest(display) {
  const profile = harness.makeProfile();
  const program = await harness.startDrivenProgram(process.env.BASELINE_EXE, { display, profile });
  try {
    await harness.waitUntil(
      () => program.session.execute("return document.readyState === 'complete';"),
      'the bare page',
    );
    await rest();
    return drivenPss(profile.dir);
  } finally {
    await program.close();
    profile.remove();
  }
}

async function velmoraSignedIn(display, executable) {
  const profile = harness.makeProfile();
  const app = await harness.launchVelmora({ display, profile, executable });
  try {
    await steps.signInByPhone(app.session, '13800138001');
    await app.session.waitFor('conversation-list .vk-conv-row');
    await rest();
    return drivenPss(profile.dir);
  } finally {
    await app.close();
    profile.remove();
  }
}

const programs = [
  { name: 'B0 (bare webview)', binary: process.env.BASELINE_EXE },
  // The same window showing the login screen's Chinese texts: what the CJK font costs any program.
  { name: 'B0-zh (bare webview, Chinese text)', binary: process.env.BASELINE_EXE, env: { BARE_PAGE: 'zh' } },
  { name: 'velmora', binary: process.env.VELMORA_EXE },
  // Another build of velmora (say, before a change), measured in the same rounds.
  ...(process.env.COMPARE_EXE ? [{ name: 'velmora (compare)', binary: process.env.COMPARE_EXE }] : []),
  ...['telegram-desktop', 'nheko'].flatMap((name) => {
    const binary = installed(name);
    return binary ? [{ name, binary }] : [];
  }),
];

// One private session bus for every program: without one, each GTK program waits for a bus of
// its own and the accessibility daemons.
const bus = await startSessionBus();
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
const xvfb = await harness.startXvfb();
try {
  const figures = new Map(programs.map((program) => [program.name, []]));
  for (let round = 0; round < rounds; round += 1) {
    for (const program of programs) figures.get(program.name).push(probe(xvfb.display, program));
  }
  const of = (name, key) => figures.get(name).map((figure) => figure[key]);
  const [base, chineseBase] = programs.map((program) => program.name);
  console.log(`== login screen: first non-flat frame and memory after ${restMs} ms at rest (${rounds} interleaved runs)`);
  for (const { name } of programs) {
    console.log(`${name}`);
    console.log(`  first frame ${spread(of(name, 'firstFrameMs'), 'ms')}, ratio to B0 ${ratio(median(of(name, 'firstFrameMs')), median(of(base, 'firstFrameMs')))}`);
    console.log(`  USS ${spread(of(name, 'ussKiB'), 'KiB')}, ratio to B0 ${ratio(median(of(name, 'ussKiB')), median(of(base, 'ussKiB')))}`);
    console.log(`  PSS ${spread(of(name, 'pssKiB'), 'KiB')}, ratio to B0 ${ratio(median(of(name, 'pssKiB')), median(of(base, 'pssKiB')))}`);
    if (name.startsWith('velmora')) {
      console.log(`  USS ratio to B0-zh ${ratio(median(of(name, 'ussKiB')), median(of(chineseBase, 'ussKiB')))}`);
    }
  }
  for (const name of ['telegram-desktop', 'nheko']) {
    if (!figures.has(name)) console.log(`${name}: not installed`);
  }
  if (breakdownFile) {
    for (const { name } of programs.filter((program) => program.name.startsWith('velmora'))) {
      console.log(`== ${name}: private memory by process and mapping, median against B0 (largest differences)`);
      for (const { key, kib, baseKib } of largestDifferences(of(name, 'breakdown'), of(base, 'breakdown'), 15)) {
        const difference = kib - baseKib;
        console.log(`  ${key}: ${kib} KiB, B0 ${baseKib} KiB (${difference >= 0 ? '+' : ''}${difference})`);
      }
    }
  }

  if (process.env.SKIP_SIGNED_IN !== '1') {
    const devstack = await harness.startDevstack();
    try {
      const bare = [];
      const builds = programs.filter(({ name }) => name.startsWith('velmora'));
      const signedIn = new Map(builds.map(({ name }) => [name, []]));
      for (let round = 0; round < rounds; round += 1) {
        bare.push(await bareAtRest(xvfb.display));
        for (const { name, binary } of builds) {
          signedIn.get(name).push(await velmoraSignedIn(xvfb.display, binary));
        }
      }
      console.log(`== signed in, conversation list shown, ${restMs} ms at rest (${rounds} interleaved runs, driven by WebDriver)`);
      console.log(`B0 PSS ${spread(bare, 'KiB')}`);
      for (const [name, figures] of signedIn) {
        console.log(`${name} PSS ${spread(figures, 'KiB')}, ratio to B0 ${ratio(median(figures), median(bare))}`);
      }
    } finally {
      await devstack.stop();
    }
  }
} finally {
  await xvfb.stop();
  await bus.stop();
}
