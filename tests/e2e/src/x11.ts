// The virtual display seen from outside: its windows (xwininfo) and screenshots (ImageMagick).
// WebDriver's own screenshot command hangs on WebKitGTK 2.50 without compositing.
import { execFileSync } from 'node:child_process';

export interface X11Window {
  id: string;
  title: string;
  width: number;
  height: number;
}

export function listWindows(display: string): X11Window[] {
  const tree = execFileSync('xwininfo', ['-root', '-tree', '-display', display]).toString();
  const windows: X11Window[] = [];
  // Lines look like: 0x400007 "velmora": ("velmora" "Velmora")  800x600+0+0  +0+0
  for (const match of tree.matchAll(/(0x[0-9a-f]+) "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)/g)) {
    windows.push({ id: match[1], title: match[2], width: Number(match[3]), height: Number(match[4]) });
  }
  return windows;
}

/** Writes a PNG of the whole display to `file`. */
export function captureDisplay(display: string, file: string): void {
  execFileSync('import', ['-display', display, '-window', 'root', file]);
}

/** One property of a window as xprop prints it, e.g. "_NET_WM_ICON" or "WM_CLASS". */
export function windowProperty(display: string, windowId: string, name: string): string {
  return execFileSync('xprop', ['-display', display, '-id', windowId, name]).toString();
}
