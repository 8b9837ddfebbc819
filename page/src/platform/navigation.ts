/** Loads the document's root address again: a full reload that starts at the login screen. */
export function reloadAtRoot(): void {
  window.location.assign('/')
}
