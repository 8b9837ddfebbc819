// The login screen's first key press: the IM layer loads then, while the user types. velmora is
// started a few times under WebDriver; after a rest on the login screen one key is typed into the
// phone field, and the longest gap between the page's frames over the next 90 frames is read
// (the load's stall, if any, on top of the ~17 ms of an idle frame).
import path from 'node:path';

import { measureInterleavedStarts, median, rounds } from './interleaved_starts.mjs';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));
const steps = await import(path.join(process.env.HARNESS_DIR, 'tests/page-steps.js'));
const REST_MS = 1500;
const FRAMES = 90;

const recordFrames = `
  window.__frameGaps = [];
  let last = performance.now();
  const tick = (at) => {
    window.__frameGaps.push(at - last);
    last = at;
    if (window.__frameGaps.length < ${FRAMES}) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

const results = await measureInterleavedStarts(async (app) => {
  await steps.waitForLoginScreen(app.session);
  await new Promise((resolve) => setTimeout(resolve, REST_MS));
  await app.session.execute(recordFrames);
  await (await app.session.find('[data-test="phone"]')).type('1');
  await harness.waitUntil(
    async () => (await app.session.execute('return window.__frameGaps.length;')) >= FRAMES,
    `${FRAMES} frames`,
  );
  const gaps = await app.session.execute('return window.__frameGaps;');
  const isImLoaded = await app.session.execute("return customElements.get('message-list') !== undefined;");
  // The first gap runs from the script's start to the first frame, not between two frames.
  return { longest: Math.max(...gaps.slice(1)), isImLoaded };
});
console.log(`first key on the login screen: longest frame gap over ${FRAMES} frames, median of ${rounds} runs`);
for (const [name, measured] of results) {
  const loaded = measured.filter(({ isImLoaded }) => isImLoaded).length;
  console.log(`${name}: ${median(measured.map(({ longest }) => longest)).toFixed(1)} ms (all: ${measured.map(({ longest }) => longest.toFixed(0)).join(' ')}); IM layer loaded by the end in ${loaded} of ${measured.length} runs`);
}
