// Starts velmora through WebKitWebDriver with a given profile and hands back the session.
import { mkdtempSync, mkdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { artifactsDir, velmoraExecutable } from './paths.js';
import { windowProcessesUsingProfile } from './process_table.js';
import { freePort, start, waitUntil, type Running } from './processes.js';
import { Session } from './webdriver.js';
import { captureDisplay } from './x11.js';

/** A webview profile (local storage and caches); reuse it to restart with the same state. */
export interface Profile {
  readonly dir: string;
  /** The user's Downloads folder as the desktop names it to velmora; not created beforehand. */
  readonly downloads: string;
  remove(): void;
}

export function makeProfile(): Profile {
  const dir = mkdtempSync(path.join(tmpdir(), 'velmora-e2e-profile-'));
  const downloads = path.join(dir, 'Downloads');
  // The desktop's folder names (XDG user dirs), read from the configuration folder.
  mkdirSync(path.join(dir, 'config'));
  writeFileSync(path.join(dir, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return { dir, downloads, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export interface Velmora {
  readonly session: Session;
  readonly profile: Profile;
  /** The page's bridge: window.__velmora.invoke(name, args), settled as {ok, value}. */
  invoke(name: string, args: unknown): Promise<{ ok: boolean; value: unknown }>;
  /** Writes a screenshot of the display into tests/e2e/artifacts; returns its path. */
  saveScreenshot(name: string): Promise<string>;
  /** Everything velmora wrote to stdout and stderr so far (mixed with the driver's own lines). */
  output(): string;
  /**
   * Closes the window and stops the driver, then waits until velmora and its web processes
   * have exited, so that the profile holds what they wrote and nothing writes to it any more.
   * The profile stays.
   */
  close(): Promise<void>;
}

export interface LaunchOptions {
  display: string;
  profile: Profile;
  /** Extra environment for velmora, e.g. G_MESSAGES_DEBUG. */
  env?: NodeJS.ProcessEnv;
  /** Command-line arguments for the program (velmora ignores them). */
  args?: string[];
  /** Another copy of velmora to start instead of the built one (launchVelmora only). */
  executable?: string;
}

/** A program started by WebKitWebDriver, with its session. */
export interface DrivenProgram {
  readonly session: Session;
  /** The program's stdout and stderr: WebKitWebDriver starts it with its own, which we keep. */
  output(): string;
  /** Ends the session (the program's window closes) and stops the driver. */
  close(): Promise<void>;
}

/**
 * Starts WebKitWebDriver and a session on `binary` (velmora, or a baseline program in the
 * benchmarks) under the virtual display with the given profile.
 */
export async function startDrivenProgram(
  binary: string,
  options: LaunchOptions,
): Promise<DrivenProgram> {
  const port = await freePort();
  // WebKitWebDriver starts the program with its own environment.
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    ...options.env,
    DISPLAY: options.display,
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    XDG_DATA_HOME: path.join(options.profile.dir, 'data'),
    XDG_CACHE_HOME: path.join(options.profile.dir, 'cache'),
    XDG_CONFIG_HOME: path.join(options.profile.dir, 'config'),
  };
  const driver: Running = start('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], env);
  const driverUrl = `http://127.0.0.1:${port}`;
  try {
    await waitUntil(async () => {
      if (driver.process.exitCode !== null) throw new Error(`driver exited: ${driver.output()}`);
      return fetch(`${driverUrl}/status`).then(
        (response) => response.ok,
        () => false,
      );
    }, 'WebKitWebDriver');
    const session = await Session.create(driverUrl, {
      'webkitgtk:browserOptions': { binary, args: options.args ?? [] },
    });
    return {
      session,
      output: () => driver.output(),
      async close() {
        await session.delete().catch(() => undefined);
        await driver.stop();
      },
    };
  } catch (error) {
    await driver.stop();
    throw new Error(`${String(error)}\n--- driver output ---\n${driver.output()}`);
  }
}

async function waitForPage(session: Session): Promise<void> {
  await waitUntil(
    async () =>
      session.execute<boolean>(
        "return document.readyState === 'complete' && typeof window.__velmora === 'object';",
      ),
    'the page to load',
  );
}

export async function launchVelmora(options: LaunchOptions): Promise<Velmora> {
  const executable = realpathSync(options.executable ?? velmoraExecutable());
  const program = await startDrivenProgram(executable, options);
  const { session } = program;
  try {
    await waitForPage(session);
  } catch (error) {
    await program.close();
    throw error;
  }
  return {
    session,
    profile: options.profile,
    invoke: (name, args) =>
      session.executeAsync(
        `const [name, args, done] = arguments;
         window.__velmora.invoke(name, args).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, value: String(error) }));`,
        name,
        args,
      ),
    async saveScreenshot(name) {
      mkdirSync(artifactsDir, { recursive: true });
      const file = path.join(artifactsDir, `${name}.png`);
      captureDisplay(options.display, file);
      return file;
    },
    output: () => program.output(),
    async close() {
      await program.close();
      // WebKit's web and network processes outlive the window briefly, still closing the
      // profile's databases; a restart or a look at the files must not race them.
      await waitUntil(
        () => windowProcessesUsingProfile(options.profile.dir, executable).length === 0,
        'velmora and its web processes to exit',
      );
    },
  };
}
