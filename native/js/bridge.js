// The page's side of the command bridge. The shell injects this file at document start into
// the top frame of pages of its private origin, after putting its per-run token in place.
//
// window.__velmora.invoke(name, args) -> Promise: resolves with the command's reply (parsed
// JSON), rejects with the error text.
// window.__velmoraShell.deliverDrop(drop): called by the shell with files dropped on the window.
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

  // links: [{ url, name, type, size }] served by the shell on this origin.
  async function filesFrom(links) {
    return Promise.all(
      links.map(async (link) => {
        const response = await fetch(link.url);
        if (!response.ok) throw new Error(`cannot read ${link.name}`);
        return new File([await response.blob()], link.name, { type: link.type });
      }),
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

  // A paste that reaches the page without files may still have an image on the clipboard
  // (WebKitGTK does not always hand it over): fetch it from the shell and paste it again.
  async function supplyClipboardImage(target) {
    const links = JSON.parse(await ask({ token, shellRequest: 'clipboard-image' }));
    if (!links || links.length === 0 || !target.isConnected) return;
    const transfer = transferOf(await filesFrom(links));
    const init = { bubbles: true, cancelable: true, composed: true, clipboardData: transfer };
    target.dispatchEvent(withTransfer(new ClipboardEvent('paste', init), 'clipboardData', transfer));
  }

  window.addEventListener(
    'paste',
    (event) => {
      if (syntheticEvents.has(event)) return;
      const data = event.clipboardData;
      if (data && data.files.length > 0) return;
      const target = event.target instanceof Node ? event.target : document.body;
      supplyClipboardImage(target).catch((error) => console.debug('clipboard image:', error));
    },
    true,
  );

  const fixed = (value) => ({ value: Object.freeze(value), writable: false, configurable: false });
  Object.defineProperty(window, '__velmora', fixed({ invoke }));
  Object.defineProperty(window, '__velmoraShell', fixed({ deliverDrop }));
})();
