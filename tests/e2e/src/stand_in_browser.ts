// A stand-in for the system's web browser: a desktop entry in the profile's data folder that
// takes http and https links and writes each one it is asked for to a file.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import type { Profile } from './velmora.js';

/** A stand-in browser, registered for http and https in the profile's data folder; returns the file it writes the asked links to. */
export function installStandInBrowser(profile: Profile): string {
  const applications = path.join(profile.dir, 'data', 'applications');
  const opened = path.join(profile.dir, 'opened.txt');
  rmSync(opened, { force: true });
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, 'e2e-browser.desktop'),
    '[Desktop Entry]\nType=Application\nName=e2e browser\n' +
      `Exec=sh -c 'echo "$1" >> ${opened}' sh %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  writeFileSync(
    path.join(applications, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\n' +
      'x-scheme-handler/https=e2e-browser.desktop\n',
  );
  return opened;
}

export function browserRequests(opened: string): string[] {
  return existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter((line) => line !== '') : [];
}
