// The page's side of the command bridge. The shell injects this file at document start into
// the top frame of pages of its private origin, after putting its per-run token in place.
//
// window.__velmora.invoke(name, args) -> Promise: resolves with the command's reply (parsed
// JSON), rejects with the error text.
// window.__velmora.takeScreenshot() -> Promise<File | null>: a screenshot through the desktop.
// window.__velmoraShell.deliverDrop(drop): called by the shell with files dropped on the window.
// window.__velmoraShell.deliverPaste(files): called by the shell with the clipboard's image.
(() => {
  'use strict';

  const token = '@VELMORA_BRIDGE_TOKEN@';
  // Taken now, so a page script replacing window.webkit later cannot redirect the calls.
  const channel = window.webkit.messageHandlers.velmora;
  const post = channel.postMessage.bind(channel);
  const syntheticEvents = new WeakSet();

  async function ask(message) {
    const answer = await post(message);
    if (!answer.ok) throw answer.payload;
    return answer.payload;
  }

  async function invoke(name, args = {}) {
    const payload = await ask({ token, name: String(name), args: JSON.stringify(args) });
    return JSON.parse(payload);
  }

  function bytesOfBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // links: [{ url, name, type, size, inline }] served by the shell on this origin. The content
  // of an inline file (held in the shell's memory, such as a pasted image) comes in the
  // shell's answers, a slice each; a fetch would stream it in 8 KiB pieces, for seconds.
  async function contentOf(link) {
    if (link.inline) {
      const slices = [];
      for (let offset = 0; offset < link.size; ) {
        const argument = JSON.stringify({ url: link.url, offset });
        const slice = bytesOfBase64(await ask({ token, shellRequest: 'transfer-content', argument }));
        if (slice.length === 0) throw new Error(`cannot read ${link.name}`);
        slices.push(slice);
        offset += slice.length;
      }
      return new Blob(slices);
    }
    const response = await fetch(link.url);
    if (!response.ok) throw new Error(`cannot read ${link.name}`);
    return response.blob();
  }

  async function filesFrom(links) {
    return Promise.all(
      links.map(async (link) => new File([await contentOf(link)], link.name, { type: link.type })),
    );
  }

  function transferOf(files) {
    const transfer = new DataTransfer();
    for (const file of files) transfer.items.add(file);
    return transfer;
  }

  function withTransfer(event, property, transfer) {
    if (event[property] !== transfer) {
      Object.defineProperty(event, property, { value: transfer, enumerable: true });
    }
    syntheticEvents.add(event);
    return event;
  }

  async function deliverDrop(drop) {
    const files = await filesFrom(drop.files);
    const target = document.elementFromPoint(drop.x, drop.y) ?? document.body;
    if (!target) return;
    const transfer = transferOf(files);
    const init = {
      bubbles: true,
      cancelable: true,
      composed: true,
      clientX: drop.x,
      clientY: drop.y,
      dataTransfer: transfer,
    };
    target.dispatchEvent(withTransfer(new DragEvent('drop', init), 'dataTransfer', transfer));
  }

  function dispatchPaste(target, files) {
    const transfer = transferOf(files);
    const init = { bubbles: true, cancelable: true, composed: true, clipboardData: transfer };
    target.dispatchEvent(withTransfer(new ClipboardEvent('paste', init), 'clipboardData', transfer));
  }

  // The shell takes the paste keys itself when the clipboard holds an image (see
  // file_transfer.cpp) and hands the image over here, for the focused element.
  async function deliverPaste(links) {
    const files = await filesFrom(links);
    dispatchPaste(document.activeElement ?? document.body, files);
  }

  // A paste that did not come through the keys (the context menu) and that WebKit can offer
  // nothing for (an image gives it no types and no files) is stopped before any page handler
  // sees it, and WebKit's default action, which would read the image a second time, is
  // cancelled. The page gets one paste event instead, carrying the image the shell read.
  async function pasteClipboardImage(target) {
    const links = JSON.parse(await ask({ token, shellRequest: 'clipboard-image' }));
    if (!links || links.length === 0 || !target.isConnected) return;
    dispatchPaste(target, await filesFrom(links));
  }

  window.addEventListener(
    'paste',
    (event) => {
      if (syntheticEvents.has(event)) return;
      const data = event.clipboardData;
      if (!data || data.types.length > 0) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const target = event.target instanceof Node ? event.target : document.body;
      pasteClipboardImage(target).catch((error) => console.debug('clipboard image:', error));
    },
    true,
  );

  // Resolves with the PNG File of a screenshot the user takes through the desktop, or null
  // when the desktop offers none, the user cancelled or the file cannot be read.
  async function takeScreenshot() {
    try {
      const links = JSON.parse(await ask({ token, shellRequest: 'screenshot' }));
      if (!links || links.length === 0) return null;
      const [file] = await filesFrom(links);
      return file;
    } catch (error) {
      console.debug('screenshot:', error);
      return null;
    }
  }

  const fixed = (value) => ({ value: Object.freeze(value), writable: false, configurable: false });
  Object.defineProperty(window, '__velmora', fixed({ invoke, takeScreenshot }));
  Object.defineProperty(window, '__velmoraShell', fixed({ deliverDrop, deliverPaste }));
})();
