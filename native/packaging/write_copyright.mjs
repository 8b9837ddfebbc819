// Writes the package's machine-readable copyright file (Debian copyright format 1.0):
// the project's own paragraphs, one paragraph per library that the page bundle can carry,
// and the project's license text. It runs at build time from the page's lock file and the
// installed modules, so the list follows every dependency change.
//
// usage: node write_copyright.mjs <head> <project-license> <page-dir> <output>
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// Licenses reviewed for shipping inside the executable, by SPDX id, with their name in the
// copyright format. A new license stops the build until someone has looked at it.
const reviewedLicenses = new Map([
  ['MIT', 'Expat'],
  ['ISC', 'ISC'],
  ['BSD-2-Clause', 'BSD-2-clause'],
  ['BSD-3-Clause', 'BSD-3-clause'],
  ['Apache-2.0', 'Apache-2.0'],
]);

const licenseFilePattern = /^(licen[cs]e|copying)(\.(md|txt))?$/i;
const codeFilePattern = /\.(m?js|cjs|css)$/;

function fail(message) {
  console.error(`write_copyright: ${message}`);
  process.exit(1);
}

function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

// The lock file's packages that production code depends on; devDependencies are marked
// "dev" and never reach the bundle.
function productionPackages(pageDir) {
  const lock = readJson(join(pageDir, 'package-lock.json'));
  if (lock.lockfileVersion < 2 || typeof lock.packages !== 'object') {
    fail('page/package-lock.json must be lockfileVersion 2 or later');
  }
  return Object.entries(lock.packages)
    .filter(([path, entry]) => path !== '' && !entry.dev && !entry.devOptional)
    .map(([path, entry]) => ({ path, isOptional: Boolean(entry.optional) }))
    .sort((a, b) => (a.path < b.path ? -1 : 1));
}

// Type declarations and other packages without any script or style cannot end up in the bundle.
function hasCode(directory) {
  return readdirSync(directory, { withFileTypes: true }).some((entry) => {
    if (entry.isDirectory()) {
      return entry.name !== 'node_modules' && hasCode(join(directory, entry.name));
    }
    return codeFilePattern.test(entry.name);
  });
}

// "MIT", "(MIT OR Apache-2.0)" → the copyright format's "Expat", "Expat or Apache-2.0".
function licenseName(spdx, packageLabel) {
  if (typeof spdx !== 'string' || spdx === '') fail(`${packageLabel} names no license`);
  return spdx
    .replace(/[()]/g, '')
    .split(/\s+(OR|AND)\s+/)
    .map((part) => {
      if (part === 'OR' || part === 'AND') return part.toLowerCase();
      const name = reviewedLicenses.get(part);
      if (!name) fail(`${packageLabel}: license "${part}" has not been reviewed for shipping`);
      return name;
    })
    .join(' ');
}

function licenseText(directory) {
  const file = readdirSync(directory).find((name) => licenseFilePattern.test(name));
  return file ? readFileSync(join(directory, file), 'utf8').replace(/\r\n?/g, '\n').trim() : null;
}

// The notices in the license text, else the package's author. A notice starts a line with
// "Copyright" or "(c)", but not the license's own "COPYRIGHT HOLDERS", "Copyright notice", ….
function copyrightHolders(text, manifest) {
  const notices = (text ?? '')
    .split('\n')
    .map((line) => line.replace(/^[\s#*>]+/, '').trim())
    .filter((line) => /^(Copyright\b|\(c\)|©)/.test(line))
    .filter((line) => !/^Copyright\s+(notice|holders?|owners?|and related rights)\b/i.test(line))
    .map((line) => line.replace(/^Copyright\s*(\(c\)|©)?\s*/, '').replace(/^(\(c\)|©)\s*/i, ''));
  if (notices.length > 0) return [...new Set(notices)];
  const author = typeof manifest.author === 'string' ? manifest.author : manifest.author?.name;
  return [author ?? `the authors of ${manifest.name}`];
}

// A multi-line field value: continuation lines start with a space, empty lines become " .".
function continuation(lines) {
  return lines.map((line) => (line.trim() === '' ? ' .' : ` ${line.trimEnd()}`)).join('\n');
}

function libraryParagraph(pageDir, { path, isOptional }, standaloneLicenses) {
  const directory = join(pageDir, path);
  if (!existsSync(join(directory, 'package.json'))) {
    if (isOptional) return null;
    fail(`${path} is in the lock file but not installed; run npm ci in page/`);
  }
  if (!hasCode(directory)) return null;
  const manifest = readJson(join(directory, 'package.json'));
  const label = `${manifest.name}@${manifest.version}`;
  const license = licenseName(manifest.license, label);
  const text = licenseText(directory);
  const holders = copyrightHolders(text, manifest);
  const lines = [
    `Files: page/${path}/*`,
    `Copyright: ${holders[0]}`,
    ...holders.slice(1).map((holder) => `           ${holder}`),
    `Comment: ${label}, a runtime dependency of the page`,
  ];
  // A single license travels with the library's own text; anything else refers to a
  // stand-alone paragraph, which must exist.
  if (text && !/ (or|and) /.test(license)) {
    lines.push(`License: ${license}`, continuation(text.split('\n')));
  } else {
    for (const name of license.split(/ (?:or|and) /)) {
      if (!standaloneLicenses.has(name)) fail(`${label}: no license text for ${name}`);
    }
    lines.push(`License: ${license}`);
  }
  return lines.join('\n');
}

// The project's license as the stand-alone Expat paragraph: its text without the title and
// the copyright line, which the "Files: *" paragraph carries.
function projectLicenseParagraph(licensePath) {
  const text = readFileSync(licensePath, 'utf8').replace(/\r\n?/g, '\n');
  const permission = text.slice(text.indexOf('Permission is hereby granted')).trim();
  if (!permission.startsWith('Permission')) fail(`${licensePath} is not the MIT license`);
  return `License: Expat\n${continuation(permission.split('\n'))}`;
}

function main() {
  const [headPath, licensePath, pageDir, outputPath] = process.argv.slice(2);
  if (!outputPath) fail('usage: write_copyright.mjs <head> <project-license> <page-dir> <output>');
  const standaloneLicenses = new Set(['Expat']);
  const libraries = productionPackages(pageDir)
    .map((entry) => libraryParagraph(pageDir, entry, standaloneLicenses))
    .filter((paragraph) => paragraph !== null);
  const paragraphs = [
    readFileSync(headPath, 'utf8').trim(),
    ...libraries,
    projectLicenseParagraph(licensePath),
  ];
  writeFileSync(outputPath, `${paragraphs.join('\n\n')}\n`);
}

main();
