// The harness's public surface for test files.
export { startDevstack, builtInPorts, type Devstack, type DevstackPorts } from './devstack.js';
export {
  launchVelmora,
  makeProfile,
  startDrivenProgram,
  type DrivenProgram,
  type Profile,
  type Velmora,
} from './velmora.js';
export { Session, Element, WebDriverError } from './webdriver.js';
export { freePort, waitUntil } from './processes.js';
export { startForwarder, type TcpForwarder } from './tcp_forwarder.js';
export { captureDisplay, listWindows, windowProperty, type X11Window } from './x11.js';
export { startXvfb, type VirtualDisplay } from './xvfb.js';
export { processesUsingProfile } from './process_table.js';
export { askedLinks, installStandInBrowser, installStandInFolderOpener } from './stand_ins.js';
