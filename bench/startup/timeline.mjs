// Where the login screen's start goes: velmora is started a few times under WebDriver and the
// page's own timeline is read back (navigation, every file fetched with its size, the first
// paints, and any performance marks of the boot), as median milliseconds from the start of the
// navigation. The driver adds its own delay before the navigation, not inside it.
import path from 'node:path';

import { measureInterleavedStarts, median, rounds } from './interleaved_starts.mjs';

const harness = await import(path.join(process.env.HARNESS_DIR, 'src/index.js'));

const readTimeline = `
  const [navigation] = performance.getEntriesByType('navigation');
  const at = (value) => Math.round(value);
  return {
    navigation: navigation && {
      responseEnd: at(navigation.responseEnd),
      domInteractive: at(navigation.domInteractive),
      domContentLoaded: at(navigation.domContentLoadedEventEnd),
      load: at(navigation.loadEventEnd),
    },
    resources: performance.getEntriesByType('resource').map((entry) => ({
      name: entry.name.replace(location.origin, '').replace(/^.*\\//, ''),
      start: at(entry.startTime),
      end: at(entry.responseEnd),
      bytes: entry.decodedBodySize,
    })),
    paints: performance.getEntriesByType('paint').map((entry) => ({ name: entry.name, at: at(entry.startTime) })),
    marks: performance.getEntriesByType('mark').map((entry) => ({ name: entry.name, at: at(entry.startTime) })),
  };`;

const timelines = await measureInterleavedStarts(async (app) => {
  // The live card: index.html's drawing of it is there before the page has run.
  await app.session.waitFor('#app:not([data-first-screen]) .login-card');
  // The first paint entry comes with the frame after the card is in the DOM.
  await harness.waitUntil(
    () => app.session.execute("return performance.getEntriesByType('paint').length > 0;"),
    'a paint entry',
  );
  return await app.session.execute(readTimeline);
});

/** One row per step, in the order of its median start. */
function printTimeline(name, measured) {
  const rows = new Map();
  const add = (step, start, end, bytes) => {
    const row = rows.get(step) ?? { starts: [], ends: [], bytes };
    row.starts.push(start);
    row.ends.push(end);
    rows.set(step, row);
  };
  for (const timeline of measured) {
    for (const [step, at] of Object.entries(timeline.navigation ?? {})) add(`navigation ${step}`, at, at);
    for (const { name: file, start, end, bytes } of timeline.resources) add(`file ${file}`, start, end, bytes);
    for (const { name: paint, at } of timeline.paints) add(`paint ${paint}`, at, at);
    for (const { name: mark, at } of timeline.marks) add(`mark ${mark}`, at, at);
  }
  console.log(`${name}: login screen start, median of ${rounds} runs (ms from the navigation's start)`);
  const ordered = [...rows].sort(([, a], [, b]) => median(a.starts) - median(b.starts));
  for (const [step, row] of ordered) {
    const start = median(row.starts);
    const end = median(row.ends);
    const span = end === start ? `${start}` : `${start}-${end}`;
    const size = row.bytes ? ` ${(row.bytes / 1024).toFixed(1)} KiB` : '';
    console.log(`  ${span.padEnd(10)} ${step}${size}`);
  }
}
for (const [name, measured] of timelines) printTimeline(name, measured);
