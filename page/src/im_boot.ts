// The IM layer is no part of the login screen, and a window left there at rest should not hold
// it: it loads and is set up once, when the user first reaches for the keyboard or the mouse (a
// sign-in is coming, and typing one takes far longer than the load), or at once when a screen
// that needs it comes first.
let booting: Promise<void> | null = null

export function bootIm(): Promise<void> {
  booting ??= import('./im_setup').then(({ setUpIm }) => setUpIm())
  return booting
}

const FIRST_ACTIONS = ['keydown', 'pointerdown'] as const

/** Boots the IM layer on the first key or pointer press anywhere in `target`. */
export function bootImOnFirstAction(target: EventTarget = window): void {
  const boot = () => {
    for (const type of FIRST_ACTIONS) target.removeEventListener(type, boot, true)
    void bootIm()
  }
  for (const type of FIRST_ACTIONS) target.addEventListener(type, boot, { capture: true, passive: true })
}
