// The IM layer is no part of the login screen: it loads and is set up once, right after that
// screen is painted, or at once when a screen that needs it comes first.
let booting: Promise<void> | null = null

export function bootIm(): Promise<void> {
  booting ??= import('./im_setup').then(({ setUpIm }) => setUpIm())
  return booting
}

/** Runs `task` once the frame being prepared now has been painted. */
export function afterNextPaint(task: () => void): void {
  requestAnimationFrame(() => setTimeout(task, 0))
}
