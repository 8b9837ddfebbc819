// Stand-ins for the desktop's default programs: desktop entries in the profile's data folder
// that take links of some kinds and write each one they are asked for to a file. The web
// browser takes http and https links; the folder opener takes folders.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import type { Profile } from './velmora.js';

/** Registers `id` as the default program for `mimeTypes`; returns the file it writes the asked links to. */
function installStandIn(profile: Profile, id: string, mimeTypes: string[]): string {
  const applications = path.join(profile.dir, 'data', 'applications');
  const opened = path.join(profile.dir, `${id}.txt`);
  rmSync(opened, { force: true });
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, `${id}.desktop`),
    `[Desktop Entry]\nType=Application\nName=${id}\n` +
      `Exec=sh -c 'echo "$1" >> ${opened}' sh %u\n` +
      `MimeType=${mimeTypes.join(';')};\n`,
  );
  // Each stand-in adds its lines: a profile may hold both.
  const list = path.join(applications, 'mimeapps.list');
  const known = existsSync(list) ? readFileSync(list, 'utf8') : '[Default Applications]\n';
  writeFileSync(list, known + mimeTypes.map((type) => `${type}=${id}.desktop\n`).join(''));
  return opened;
}

/** A stand-in browser, registered for http and https in the profile's data folder; returns the file it writes the asked links to. */
export function installStandInBrowser(profile: Profile): string {
  return installStandIn(profile, 'e2e-browser', ['x-scheme-handler/http', 'x-scheme-handler/https']);
}

/** A stand-in for the program that opens folders; returns the file it writes the asked folders to. */
export function installStandInFolderOpener(profile: Profile): string {
  return installStandIn(profile, 'e2e-folder-opener', ['inode/directory']);
}

/** The links a stand-in was asked to open, in order. */
export function askedLinks(opened: string): string[] {
  return existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter((line) => line !== '') : [];
}
