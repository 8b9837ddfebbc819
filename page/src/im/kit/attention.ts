// Whether the user can be reading the window: it has the focus and is shown. A message
// that arrives in the open conversation while the user looks elsewhere is not read: it
// counts as unread, and the read mark waits until the user looks again.
import { Listeners } from '../lib/listeners'

export class Attention {
  /**
   * `attending` is emitted on each focus, blur and visibility change with the answer then;
   * WebKit may report one change as two events, so a listener must not mind repeats.
   */
  readonly changes = new Listeners<{ attending: boolean }>()

  constructor() {
    const follow = () => this.changes.emit('attending', this.isAttending)
    window.addEventListener('focus', follow)
    window.addEventListener('blur', follow)
    document.addEventListener('visibilitychange', follow)
  }

  get isAttending(): boolean {
    return document.hasFocus() && document.visibilityState === 'visible'
  }
}
