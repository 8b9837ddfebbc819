// The copyright generator against a small page folder: which packages it lists, what it takes
// from each, and when it stops the build. Run with `node --test tests/packaging/`.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

const repository = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const generator = join(repository, 'native', 'packaging', 'write_copyright.mjs');
const head = join(repository, 'native', 'packaging', 'copyright.head');
const projectLicense = join(repository, 'LICENSE');

const scratch = mkdtempSync(join(tmpdir(), 'velmora-copyright-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const mitText = (holder) =>
  `MIT License\n\nCopyright (c) 2020 ${holder}\n\n` +
  'Permission is hereby granted, free of charge, ...\n' +
  'IN NO EVENT SHALL THE AUTHORS OR\nCOPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM.\n';

// One package: its lock entry and the files installed under page/<path>.
function pkg(path, { lock = {}, manifest = {}, files = { 'index.js': '' } } = {}) {
  const name = path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length);
  return { path, lock, manifest: { name, version: '1.0.0', ...manifest }, files };
}

function makePage(packages) {
  const page = mkdtempSync(join(scratch, 'page-'));
  const lock = { lockfileVersion: 3, packages: { '': { name: 'page' } } };
  for (const entry of packages) {
    lock.packages[entry.path] = { version: entry.manifest.version, ...entry.lock };
    if (entry.files === null) continue;
    for (const [file, text] of Object.entries({
      'package.json': JSON.stringify(entry.manifest),
      ...entry.files,
    })) {
      mkdirSync(dirname(join(page, entry.path, file)), { recursive: true });
      writeFileSync(join(page, entry.path, file), text);
    }
  }
  writeFileSync(join(page, 'package-lock.json'), JSON.stringify(lock));
  return page;
}

function generate(page) {
  const output = join(page, 'copyright');
  const run = spawnSync(process.execPath, [generator, head, projectLicense, page, output], {
    encoding: 'utf8',
  });
  const text = run.status === 0 ? readFileSync(output, 'utf8') : '';
  return { status: run.status, stderr: run.stderr, text };
}

const paragraphOf = (text, path) =>
  text.split('\n\n').find((paragraph) => paragraph.startsWith(`Files: page/${path}/*\n`));

describe('write_copyright', () => {
  it('lists the production packages with their notices and license texts, and no others', () => {
    const page = makePage([
      pkg('node_modules/vue', {
        manifest: { license: 'MIT' },
        files: { 'dist/vue.js': '', LICENSE: mitText('Yuxi (Evan) You') },
      }),
      pkg('node_modules/a/node_modules/nested', {
        manifest: { license: 'MIT', author: { name: 'Nested Author' } },
      }),
      pkg('node_modules/vite', { lock: { dev: true }, manifest: { license: 'MIT' } }),
      pkg('node_modules/@types/lodash', {
        manifest: { license: 'MIT' },
        files: { 'index.d.ts': '', LICENSE: mitText('Microsoft') },
      }),
      pkg('node_modules/fsevents', { lock: { optional: true }, files: null }),
    ]);
    const { status, stderr, text } = generate(page);
    assert.equal(status, 0, stderr);

    const vue = paragraphOf(text, 'node_modules/vue');
    assert.match(vue, /^Copyright: 2020 Yuxi \(Evan\) You$/m);
    assert.doesNotMatch(vue, /^Copyright: .*HOLDERS/m, 'the license text is no copyright notice');
    assert.match(vue, /^License: Expat\n MIT License\n \.\n Copyright \(c\) 2020/m);

    // Without a license file: the author's name, and the stand-alone Expat paragraph's text.
    const nested = paragraphOf(text, 'node_modules/a/node_modules/nested');
    assert.match(nested, /^Copyright: Nested Author$/m);
    assert.match(nested, /License: Expat$/);
    assert.match(text, /^License: Expat\n Permission is hereby granted/m);

    // Development-only, type-only, and optional packages that are not installed.
    for (const absent of ['vite', '@types/lodash', 'fsevents']) {
      assert.equal(paragraphOf(text, `node_modules/${absent}`), undefined, absent);
    }
  });

  const stops = [
    [
      'a license nobody has reviewed',
      pkg('node_modules/gpl', { manifest: { license: 'GPL-3.0-only' } }),
      /gpl@1.0.0: license "GPL-3.0-only" has not been reviewed/,
    ],
    ['no license at all', pkg('node_modules/bare'), /bare@1.0.0 names no license/],
    [
      'a license without its text',
      pkg('node_modules/bsd', { manifest: { license: 'BSD-3-Clause' } }),
      /bsd@1.0.0: no license text for BSD-3-clause/,
    ],
    [
      'a locked package that is not installed',
      pkg('node_modules/missing', { files: null }),
      /node_modules\/missing is in the lock file but not installed/,
    ],
  ];
  for (const [name, entry, message] of stops) {
    it(`stops the build on ${name}`, () => {
      const { status, stderr } = generate(makePage([entry]));
      assert.notEqual(status, 0);
      assert.match(stderr, message);
    });
  }
});
