// Pasting a large image: time from Ctrl+V (xdotool) to the File in the page's paste event,
// against `xclip -o` of the same data from the same owner in the same run, and the longest
// main-thread stall meanwhile, against the same stall measured for 1 s with nothing pasted.
// A stall is measured two ways, each from the page, from the key press until 300 ms after the
// paste event:
// - frame gap: the longest time between two requestAnimationFrame callbacks; it grows when the
//   web process's main thread is busy (decoding, building the File) or frames are not drawn;
// - bridge round trip: the longest of back-to-back calls through the bridge (5 ms apart); each
//   passes through the shell's main loop, so it grows when that loop is busy.
// The calls of the second way keep both main threads busy (about a tenth of each), so they run
// in pastes of their own: each round pastes once without them, for the time and the frame gap,
// and once with them, for the round trip (and the frame gap under that extra load). The page is
// not polled meanwhile: it answers once the paste has arrived.
// Each round gives its longest stall; the figures are the median and the largest over rounds.
// Beside them, what the main threads of the shell and of the web process did in the same time:
// how long they ran and how long they were ready but waited for a CPU (the kernel's schedstat),
// which tells work on a main thread from a main thread starved by the other processes.
// Then the composer's preview of the pasted file: an image shown from an object URL of the File
// (what the composer does), against the same image shown from a data URL of it, each timed
// from the start until the image has loaded, with the longest frame gap meanwhile.
// Driven through the end-to-end harness (compiled by run.sh).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readlinkSync, realpathSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { watchFrames } from '../page_probes.mjs';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const rounds = Number(process.env.PASTE_ROUNDS ?? 5);
// Noise does not compress, so the PNG is about width * height * 3 bytes. PASTE_IMAGES (labels
// separated by commas, e.g. "5 MB") keeps only those images.
const chosenImages = process.env.PASTE_IMAGES?.split(',');
const images = [
  { label: '1.4 MB', size: '690x690' },
  { label: '5 MB', size: '1300x1300' },
].filter(({ label }) => !chosenImages || chosenImages.includes(label));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Milliseconds a thread has run and has waited to run, from the kernel's schedstat.
function schedulerTimes(pid) {
  const [ranNs, waitedNs] = readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'latin1')
    .split(' ').map(Number);
  return { ran: ranNs / 1e6, waited: waitedNs / 1e6 };
}

// The main threads to watch: the shell's own (the process of the executable under test,
// whatever its name) and its web process's.
function mainThreads(profileDir) {
  const shellExecutable = realpathSync(process.env.VELMORA_EXE);
  const found = {};
  for (const pid of harness.processesUsingProfile(profileDir)) {
    if (readlinkSync(`/proc/${pid}/exe`) === shellExecutable) found.shell = pid;
    if (readFileSync(`/proc/${pid}/comm`, 'latin1').startsWith('WebKitWebProces')) found.web = pid;
  }
  if (!found.shell || !found.web) throw new Error('cannot find the main threads to watch');
  return found;
}

function sampleThreads(threads) {
  return Object.fromEntries(
    Object.entries(threads).map(([name, pid]) => [name, schedulerTimes(pid)]),
  );
}

// How much each watched main thread ran and waited since `start` (a sample of the same threads).
function threadsSince(threads, start) {
  const now = sampleThreads(threads);
  return Object.fromEntries(Object.keys(threads).map((name) => [name, {
    ran: now[name].ran - start[name].ran,
    waited: now[name].waited - start[name].waited,
  }]));
}

// Records when a paste carrying files arrives, and the window's longest stall while armed:
// the largest gap between animation frames and the slowest bridge round trip.
const armPage = `
  if (!window.__pasteBench) {
    const zone = document.createElement('div');
    zone.contentEditable = 'true';
    zone.style = 'position:fixed;inset:0;z-index:99999;background:#ffd';
    document.body.appendChild(zone);
    const bench = { arrivedAt: null, size: 0, events: 0, frameGap: 0, roundTrip: 0, armed: false };
    window.__pasteBench = bench;
    zone.addEventListener('paste', (event) => {
      bench.events += 1;
      const files = event.clipboardData.files;
      if (files.length > 0 && bench.arrivedAt === null) {
        bench.arrivedAt = Date.now();
        bench.size = files[0].size;
        bench.file = files[0];
      }
    });
    let lastFrame = performance.now();
    const frame = (now) => {
      if (bench.armed) bench.frameGap = Math.max(bench.frameGap, now - lastFrame);
      lastFrame = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    bench.probe = async () => {
      bench.isProbeRunning = true;
      while (bench.isProbing) {
        const start = performance.now();
        await window.__velmora.invoke('bench_probe', {}).catch(() => undefined);
        if (bench.armed) bench.roundTrip = Math.max(bench.roundTrip, performance.now() - start);
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      bench.isProbeRunning = false;
    };
    zone.focus();
  }
  const bench = window.__pasteBench;
  Object.assign(bench,
    { arrivedAt: null, size: 0, events: 0, frameGap: 0, roundTrip: 0, armed: true, isProbing: arguments[0] });
  if (bench.isProbing && !bench.isProbeRunning) bench.probe();`;

// Answers once the armed paste has arrived in the page.
const pasteArrival = `
  const done = arguments[0];
  const check = () => (window.__pasteBench.arrivedAt !== null ? done() : setTimeout(check, 20));
  check();`;

// Shows the last pasted file as an image, from an object URL or a data URL, and reports the
// time until it has loaded and the longest frame gap from the start until 300 ms after that.
const previewInPage = `${watchFrames}
  const [mode, done] = arguments;
  const file = window.__pasteBench.file;
  const frames = watchFrames();
  const started = performance.now();
  const urlOf = () => mode === 'objectUrl'
    ? Promise.resolve(URL.createObjectURL(file))
    : new Promise((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result);
        reader.readAsDataURL(file);
      });
  urlOf().then((url) => {
    const image = new Image();
    image.style = 'position:fixed;left:0;top:0;max-width:200px;max-height:200px;z-index:100000';
    image.onload = () => {
      const time = performance.now() - started;
      setTimeout(() => {
        frames.stop();
        image.remove();
        if (mode === 'objectUrl') URL.revokeObjectURL(url);
        done({ time, frameGap: frames.longestGap });
      }, 300);
    };
    image.src = url;
    document.body.appendChild(image);
  });`;

const work = mkdtempSync(path.join(tmpdir(), 'velmora-paste-bench-'));
const xvfb = await harness.startXvfb();
const env = { ...process.env, DISPLAY: xvfb.display };
const profile = harness.makeProfile();
const app = await harness.launchVelmora({ display: xvfb.display, profile });
try {
  const xdotool = (...args) => execFileSync('xdotool', args, { env });
  const offersPng = () =>
    spawnSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'TARGETS'], { env })
      .stdout.toString().split('\n').includes('image/png');
  // The pointer over the window gives it the keyboard (no window manager).
  xdotool('mousemove', '400', '300', 'click', '1');
  const threads = mainThreads(profile.dir);

  for (const { label, size } of images) {
    const image = path.join(work, `${size}.png`);
    execFileSync('convert', ['-size', size, 'xc:', '+noise', 'Random', '-depth', '8', '-strip',
      `png:${image}`]);
    const bytes = statSync(image).size;
    const xclipTimes = [];
    // Per mode: without the bridge calls (`quiet`) and with them (`probed`).
    const modes = Object.fromEntries(['quiet', 'probed'].map((mode) => [mode, {
      pasteTimes: [], frameGap: [], roundTrip: [], idleFrameGap: [], idleRoundTrip: [],
      threadTimes: { paste: [], idle: [] },
    }]));
    for (let round = 0; round < rounds; round += 1) {
      for (const [mode, figures] of Object.entries(modes)) {
        execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', image],
          { env, stdio: 'ignore' });
        await harness.waitUntil(offersPng, 'the clipboard to offer image/png');

        const started = performance.now();
        const read = spawnSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-o'],
          { env, maxBuffer: 64 << 20 });
        xclipTimes.push(performance.now() - started);
        if (read.stdout.length !== bytes) throw new Error('xclip -o read a different image');

        const isProbed = mode === 'probed';
        await app.session.execute(armPage, isProbed);
        const idleStart = sampleThreads(threads);
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const idle = await app.session.execute('return window.__pasteBench;');
        figures.threadTimes.idle.push({ ...threadsSince(threads, idleStart), wall: 1000 });
        figures.idleFrameGap.push(idle.frameGap);
        figures.idleRoundTrip.push(idle.roundTrip);

        await app.session.execute(armPage, isProbed);
        const pasteStart = sampleThreads(threads);
        const pressed = Date.now();
        xdotool('key', 'ctrl+v');
        await app.session.executeAsync(pasteArrival);
        // Let the page settle, so a stall after the event still counts.
        await new Promise((resolve) => setTimeout(resolve, 300));
        const bench = await app.session.execute(
          'const bench = window.__pasteBench; bench.armed = false; bench.isProbing = false; return bench;');
        figures.threadTimes.paste.push({ ...threadsSince(threads, pasteStart), wall: Date.now() - pressed });
        if (bench.size !== bytes) throw new Error(`the page got ${bench.size} bytes, not ${bytes}`);
        if (bench.events !== 1) throw new Error(`the page saw ${bench.events} paste events`);
        figures.pasteTimes.push(bench.arrivedAt - pressed);
        figures.frameGap.push(bench.frameGap);
        figures.roundTrip.push(bench.roundTrip);
      }
    }
    const { quiet, probed } = modes;
    const paste = median(quiet.pasteTimes);
    const xclip = median(xclipTimes);
    console.log(`paste of a ${label} PNG (${bytes} bytes, median of ${rounds}): ` +
      `Ctrl+V to File ${paste} ms, xclip -o ${xclip.toFixed(1)} ms, ` +
      `ratio ${(paste / xclip).toFixed(2)}, goal ${(2 * xclip + 16.7).toFixed(1)} ms (2x xclip -o + one frame); ` +
      `with the bridge calls running ${median(probed.pasteTimes)} ms`);
    const stall = (values) =>
      `median ${median(values).toFixed(1)} ms, largest ${Math.max(...values).toFixed(1)} ms`;
    console.log(`  longest frame gap per paste: ${stall(quiet.frameGap)}; ` +
      `1 s idle before each paste: ${stall(quiet.idleFrameGap)}`);
    console.log(`  with the bridge calls running: bridge round trip ${stall(probed.roundTrip)}, ` +
      `idle ${stall(probed.idleRoundTrip)}; frame gap ${stall(probed.frameGap)}, idle ${stall(probed.idleFrameGap)}`);
    const threadFigures = (samples) => ['shell', 'web'].map((name) =>
      `${name} ran ${median(samples.map((sample) => sample[name].ran)).toFixed(0)} ms, ` +
      `waited for a CPU ${median(samples.map((sample) => sample[name].waited)).toFixed(0)} ms`,
    ).join('; ');
    console.log(`  main threads from the key press until 300 ms after the paste event, without the bridge calls ` +
      `(median ${median(quiet.threadTimes.paste.map((sample) => sample.wall))} ms): ` +
      `${threadFigures(quiet.threadTimes.paste)}`);
    console.log(`  the same for 1 s idle: ${threadFigures(quiet.threadTimes.idle)}`);

    const previews = { objectUrl: { times: [], gaps: [] }, dataUrl: { times: [], gaps: [] } };
    for (let round = 0; round < rounds; round += 1) {
      for (const [mode, figures] of Object.entries(previews)) {
        const { time, frameGap } = await app.session.executeAsync(previewInPage, mode);
        figures.times.push(time);
        figures.gaps.push(frameGap);
      }
    }
    const { objectUrl, dataUrl } = previews;
    console.log(`  preview of the pasted file (median of ${rounds}): object URL ` +
      `${median(objectUrl.times).toFixed(1)} ms to the loaded image, data URL ` +
      `${median(dataUrl.times).toFixed(1)} ms, ratio ${(median(objectUrl.times) / median(dataUrl.times)).toFixed(2)}; ` +
      `longest frame gap: object URL ${stall(objectUrl.gaps)}; data URL ${stall(dataUrl.gaps)}`);
  }
} finally {
  await app.close();
  profile.remove();
  await xvfb.stop();
  rmSync(work, { recursive: true, force: true });
}
