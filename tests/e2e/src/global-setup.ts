// Starts the run's one Xvfb; tests read its display with inject('display').
import type { TestProject } from 'vitest/node';

import { startXvfb } from './xvfb.js';

declare module 'vitest' {
  export interface ProvidedContext {
    display: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const display = process.env.VELMORA_E2E_DISPLAY ?? '';
  if (display !== '') {
    project.provide('display', display);
    return async () => {};
  }
  const xvfb = await startXvfb();
  project.provide('display', xvfb.display);
  return () => xvfb.stop();
}
