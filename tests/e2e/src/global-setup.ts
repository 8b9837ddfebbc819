// Starts the run's one Xvfb and session bus; tests read the display with inject('display').
// The environment set here reaches the test workers and, through them, every program started.
import type { TestProject } from 'vitest/node';

import { startSessionBus } from './session_bus.js';
import { startXvfb } from './xvfb.js';

declare module 'vitest' {
  export interface ProvidedContext {
    display: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const bus = await startSessionBus();
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  // The accessibility bus would be one more daemon per program, and nothing here reads it.
  process.env.NO_AT_BRIDGE = '1';

  const display = process.env.VELMORA_E2E_DISPLAY ?? '';
  if (display !== '') {
    project.provide('display', display);
    return () => bus.stop();
  }
  const xvfb = await startXvfb();
  project.provide('display', xvfb.display);
  return async () => {
    await xvfb.stop();
    await bus.stop();
  };
}
