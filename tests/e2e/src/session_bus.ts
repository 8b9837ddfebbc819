// A private D-Bus session bus for the run. Without one, every GTK program started under Xvfb
// autolaunches its own bus and accessibility daemons, which outlive it.
import { start } from './processes.js';

export interface SessionBus {
  readonly address: string;
  stop(): Promise<void>;
}

export async function startSessionBus(): Promise<SessionBus> {
  const daemon = start('dbus-daemon', ['--session', '--nofork', '--print-address=1'], process.env);
  const address = await new Promise<string>((resolve, reject) => {
    let printed = '';
    daemon.process.stdout?.on('data', (chunk: Buffer) => {
      printed += chunk.toString();
      if (printed.includes('\n')) resolve(printed.trim());
    });
    daemon.process.once('exit', () => reject(new Error(`dbus-daemon failed: ${daemon.output()}`)));
  });
  return { address, stop: () => daemon.stop() };
}
