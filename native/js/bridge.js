// The page's side of the command bridge. The shell injects this file at document start into
// the top frame of pages of its private origin, after putting its per-run token in place.
//
// window.__velmora.invoke(name, args, options) -> Promise: resolves with the command's reply
// (parsed JSON), rejects with the error text. Files and Blobs inside args are staged with the
// shell first and travel as file records; options: { onProgress(sent, total), signal }.
// window.__velmora.takeScreenshot() -> Promise<File | null>: a screenshot through the desktop.
// window.__velmora.download(url, name, options) -> Promise<string>: the shell saves the http(s)
// `url` into the user's Downloads folder; resolves with the file name it was saved under,
// rejects with an Error whose `reason` ('link', 'status', 'folder', 'network', 'cancelled',
// 'bridge') and `detail` say why not. options: { onProgress(received, total), signal }.
// window.__velmora.showDownload(name) -> Promise<void>: shows that saved file in the user's file
// manager; rejects with the reason when nothing can.
// window.__velmora.notify({ tag, title, body }), withdrawNotification(tag), setUnreadCount(count):
// desktop notifications, the window title and the launcher badge; they never throw or wait.
// window.__velmora.clipboardOffersImage() -> boolean: whether a paste would give an image.
// window.__velmora.clipboardPasteRoute() -> 'image' | 'text' | 'webkit': who would paste now.
// window.__velmoraShell.deliverDrop(drop): called by the shell with files dropped on the window.
// Pasted images come through the velmora web extension (see receivePastedImage), not a call.
// window.__velmoraShell.deliverPastedText(text): called by the shell with clipboard text that
// WebKit's own paste cannot read.
// window.__velmoraShell.setClipboardOffer(route): called by the shell when a page has loaded and
// when the clipboard's offer changes: 'image' and 'text' the shell pastes, 'webkit' WebKit does.
// window.__velmoraShell.deliverProgress(callId, sent, total): called by the shell while a call's
// request body goes out.
// window.__velmoraShell.deliverNotificationActivation(tag): called by the shell when the user
// clicked a notification; the page hears 'velmora:notification-activated' with { tag }.
(() => {
  'use strict';

  const token = '@VELMORA_BRIDGE_TOKEN@';
  // Taken now, so a page script replacing window.webkit later cannot redirect the calls.
  const channel = window.webkit.messageHandlers.velmora;
  const post = channel.postMessage.bind(channel);

  async function ask(message) {
    const answer = await post(message);
    if (!answer.ok) throw answer.payload;
    return answer.payload;
  }

  // Files travel beside the JSON, never inside it: each is written to the shell in pieces and
  // named in the arguments by a single-use handle.
  const uploadPath = '/.velmora-upload/';
  const pieceBytes = 8 * 1024 * 1024;
  const maxDepth = 128;
  const progressListeners = new Map();

  // What the commands answer for a call the page aborted.
  const cancelledReply = () => ({
    success: false,
    data: null,
    headers: null,
    cookies: null,
    message: null,
    error: '请求已取消',
    details: '页面中止了请求',
  });

  function collectBlobs(value, found, depth) {
    if (depth > maxDepth || value === null || typeof value !== 'object') return;
    if (value instanceof Blob) {
      found.add(value);
      return;
    }
    for (const member of Object.values(value)) collectBlobs(member, found, depth + 1);
  }

  async function staging(path, init) {
    const response = await fetch(uploadPath + path, {
      ...init,
      headers: { 'X-Velmora-Bridge': token, ...init.headers },
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(answer.error ?? `staging answered ${response.status}`);
    return answer;
  }

  function discardStaged(records) {
    for (const record of records) {
      staging(record.$file, { method: 'DELETE' }).catch(() => {});
    }
  }

  // Each piece goes as an ArrayBuffer: WebKitGTK's custom-scheme handler cannot take a Blob
  // body (the UI process crashes reading it), and one piece at a time bounds the memory.
  async function stage(blob, signal) {
    const { handle } = await staging('', { method: 'POST', signal });
    const record = { $file: handle, name: blob.name ?? 'blob', type: blob.type, size: blob.size };
    try {
      for (let offset = 0; offset < blob.size; offset += pieceBytes) {
        const piece = await blob.slice(offset, offset + pieceBytes).arrayBuffer();
        await staging(handle, {
          method: 'POST',
          body: piece,
          signal,
          headers: { 'X-Velmora-Offset': String(offset) },
        });
      }
    } catch (error) {
      discardStaged([record]);
      throw error;
    }
    return record;
  }

  async function stageAll(blobs, signal) {
    const records = new Map();
    try {
      for (const blob of blobs) records.set(blob, await stage(blob, signal));
    } catch (error) {
      discardStaged(records.values());
      throw error;
    }
    return records;
  }

  async function invoke(name, args = {}, options = {}) {
    const { onProgress, signal } = options ?? {};
    if (signal?.aborted) return cancelledReply();
    const blobs = new Set();
    collectBlobs(args, blobs, 0);
    let records;
    try {
      records = await stageAll(blobs, signal);
    } catch (error) {
      if (signal?.aborted) return cancelledReply();
      throw `文件暂存失败: ${error?.message ?? error}`;
    }
    if (signal?.aborted) {
      discardStaged(records.values());
      return cancelledReply();
    }
    const json = JSON.stringify(args, (key, value) =>
      value instanceof Blob ? records.get(value) : value,
    );
    const payload = await followedCall({ onProgress, signal }, (callId) =>
      ask({ token, name: String(name), args: json, callId }),
    );
    return JSON.parse(payload);
  }

  // Sends a call under a fresh id, so that the shell's progress reports reach `onProgress` and
  // an abort of `signal` reaches the shell, for as long as the call runs.
  async function followedCall({ onProgress, signal }, send) {
    const callId = crypto.randomUUID();
    if (typeof onProgress === 'function') progressListeners.set(callId, onProgress);
    const cancel = () => post({ token, cancel: callId }).catch(() => {});
    signal?.addEventListener('abort', cancel, { once: true });
    try {
      return await send(callId);
    } finally {
      progressListeners.delete(callId);
      signal?.removeEventListener('abort', cancel);
    }
  }

  function deliverProgress(callId, sent, total) {
    const listener = progressListeners.get(callId);
    if (!listener) return;
    try {
      listener(sent, total);
    } catch (error) {
      console.debug('onProgress:', error);
    }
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

  // Returns whether no handler cancelled the event.
  function dispatchPaste(target, transfer) {
    const init = { bubbles: true, cancelable: true, composed: true, clipboardData: transfer };
    return target.dispatchEvent(
      withTransfer(new ClipboardEvent('paste', init), 'clipboardData', transfer),
    );
  }

  // The clipboard's image, from the shell through the velmora web extension in the web
  // process, in parts: each `part` is a Uint8Array read from memory the shell filled, so the
  // bytes crossed no message and no string. Each part becomes a Blob as it comes and the File
  // joins them. A null part ends a paste that failed: its parts are dropped and no paste event
  // comes. Only this script holds the receiver: the extension's registration function is taken
  // off the window before any page script runs, and it checks the token.
  const arrivingPastes = new Map();
  function receivePastedImage(pasteId, part, name, type, isLast) {
    const parts = arrivingPastes.get(pasteId) ?? [];
    arrivingPastes.delete(pasteId);
    if (part === null) return;
    parts.push(new Blob([part]));
    if (!isLast) {
      arrivingPastes.set(pasteId, parts);
      return;
    }
    const file = new File(parts, name, { type });
    dispatchPaste(document.activeElement ?? document.body, transferOf([file]));
  }
  const registerPasteReceiver = window.__velmoraRegisterPasteReceiver;
  delete window.__velmoraRegisterPasteReceiver;
  const isReceiving =
    typeof registerPasteReceiver === 'function' && registerPasteReceiver(token, receivePastedImage);
  if (!isReceiving) console.debug('paste: no web extension; pasted images cannot arrive');

  // The shell hands text over here that WebKit's own paste cannot read. As with WebKit's paste,
  // the page sees a paste event first; unless a handler cancels it, the text is inserted where
  // the caret is, as one step the user can undo.
  function deliverPastedText(text) {
    if (typeof text !== 'string' || text === '') return;
    const transfer = new DataTransfer();
    transfer.setData('text/plain', text);
    if (dispatchPaste(document.activeElement ?? document.body, transfer)) {
      document.execCommand('insertText', false, text);
    }
  }

  // The paste keys as WebKitGTK binds them.
  const isPasteKey = (event) =>
    !event.altKey &&
    !event.metaKey &&
    ((event.ctrlKey && !event.shiftKey && event.key.toLowerCase() === 'v') ||
      (event.shiftKey && !event.ctrlKey && event.key === 'Insert'));

  // Told by the shell once the page has loaded and whenever the clipboard's offer changes.
  let clipboardRoute = 'webkit';
  function setClipboardOffer(route) {
    clipboardRoute = route === 'image' || route === 'text' ? route : 'webkit';
  }

  // When WebKit pastes what the clipboard offers, the paste keys are WebKit's, as in any page.
  // When the shell does (an image, or text WebKit cannot read), the page still sees their
  // keydown and may cancel it; if it does not, the shell pastes as one paste event (see
  // file_transfer.cpp). WebKit's default action is cancelled at once, since it would ask the
  // clipboard owner for an image while the shell reads it, so the event shows the page's own
  // cancelling instead of ours. This listener is the window's first.
  window.addEventListener(
    'keydown',
    (event) => {
      if (!event.isTrusted || clipboardRoute === 'webkit' || !isPasteKey(event)) return;
      event.preventDefault();
      let isCancelledByPage = false;
      Object.defineProperties(event, {
        defaultPrevented: { get: () => isCancelledByPage },
        returnValue: {
          get: () => !isCancelledByPage,
          set: (value) => {
            if (value === false) isCancelledByPage = true;
          },
        },
        preventDefault: {
          value: () => {
            isCancelledByPage = true;
          },
        },
      });
      // After every handler has seen the event.
      setTimeout(() => {
        if (isCancelledByPage) return;
        ask({ token, shellRequest: 'paste' }).catch((error) => console.debug('paste:', error));
      });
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

  function downloadError(reason, detail) {
    return Object.assign(new Error(detail === '' ? reason : `${reason}: ${detail}`), {
      reason,
      detail,
    });
  }

  // The shell refuses a download with JSON {reason, detail}; the page gets an Error carrying
  // both. Anything else (the bridge's own refusals) is reason 'bridge'.
  function downloadFailure(refusal) {
    try {
      const parsed = JSON.parse(refusal);
      if (typeof parsed?.reason === 'string') {
        return downloadError(parsed.reason, String(parsed.detail ?? ''));
      }
    } catch {
      // Not the shell's record: the text is the detail.
    }
    return downloadError('bridge', String(refusal));
  }

  async function download(url, name, options = {}) {
    const { onProgress, signal } = options ?? {};
    if (signal?.aborted) throw downloadError('cancelled', '');
    const argument = JSON.stringify({ url: String(url), name: String(name ?? '') });
    let saved;
    try {
      saved = await followedCall({ onProgress, signal }, (callId) =>
        ask({ token, shellRequest: 'download', argument, callId }),
      );
    } catch (refusal) {
      throw downloadFailure(refusal);
    }
    return String(JSON.parse(saved).name);
  }

  // Shows a file download() saved, by the name it resolved with, in the user's file manager.
  // Rejects with the shell's reason when it cannot.
  async function showDownload(name) {
    await ask({ token, shellRequest: 'show-download', argument: JSON.stringify(String(name)) });
  }

  // The attention calls post and forget: the shell checks the arguments (it ignores bad ones
  // with a debug line) and answers at once, so nothing here waits or throws.
  const longestText = 4096;

  // Strings are cut to a size the shell will accept and made well-formed (a lone surrogate
  // would make the JSON unreadable there); anything else goes as it is, for the shell to refuse.
  function bounded(value) {
    if (typeof value !== 'string') return value;
    const cut = value.length > longestText ? value.slice(0, longestText) : value;
    return typeof cut.toWellFormed === 'function' ? cut.toWellFormed() : cut;
  }

  // `argumentOf` runs inside the try: a page value with a throwing getter cannot escape.
  function askShell(shellRequest, argumentOf) {
    try {
      const argument = JSON.stringify(argumentOf()) ?? 'null';
      post({ token, shellRequest, argument }).catch((error) =>
        console.debug(`${shellRequest}:`, error),
      );
    } catch (error) {
      console.debug(`${shellRequest}:`, error);
    }
  }

  function notify(notification) {
    askShell('notify', () => {
      const { tag, title, body } = notification ?? {};
      return { tag: bounded(tag), title: bounded(title), body: bounded(body) };
    });
  }

  function withdrawNotification(tag) {
    askShell('withdraw-notification', () => bounded(tag));
  }

  function setUnreadCount(count) {
    askShell('set-unread-count', () => count);
  }

  function deliverNotificationActivation(tag) {
    window.dispatchEvent(new CustomEvent('velmora:notification-activated', { detail: { tag } }));
  }

  const fixed = (value) => ({ value: Object.freeze(value), writable: false, configurable: false });
  Object.defineProperty(
    window,
    '__velmora',
    fixed({
      invoke,
      takeScreenshot,
      download,
      showDownload,
      notify,
      withdrawNotification,
      setUnreadCount,
      clipboardOffersImage: () => clipboardRoute === 'image',
      clipboardPasteRoute: () => clipboardRoute,
    }),
  );
  Object.defineProperty(
    window,
    '__velmoraShell',
    fixed({
      deliverDrop,
      deliverPastedText,
      deliverProgress,
      deliverNotificationActivation,
      setClipboardOffer,
    }),
  );
})();
