// One velmora window for a benchmark script, with everything it needs and nothing left behind.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

// Runs `body({ app, profile, folder })` with velmora open under a virtual display on a fresh
// profile (scripts may run for up to 10 minutes), and `folder` a scratch folder; removes them all
// afterwards, also when `body` throws.
export async function withWindow(harness, body) {
  const folder = mkdtempSync(path.join(tmpdir(), 'velmora-bench-'));
  const xvfb = await harness.startXvfb();
  const profile = harness.makeProfile();
  try {
    const app = await harness.launchVelmora({ display: xvfb.display, profile });
    try {
      await app.session.setScriptTimeout(600_000);
      await body({ app, profile, folder });
    } finally {
      await app.close();
    }
  } finally {
    profile.remove();
    await xvfb.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}
