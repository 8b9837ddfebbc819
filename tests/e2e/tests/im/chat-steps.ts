// Steps on the conversation screen, as a user takes them: the kit's two lists, their
// context menus and the composer.
import { waitUntil, type Session } from '../../src/index.js';

export interface Target {
  conversationType: number;
  targetId: string;
}

export const rowSelector = (target: Target) =>
  `conversation-list .vk-conv-row[data-conversation-type="${target.conversationType}"][data-target-id="${target.targetId}"]`;

export function hasRow(session: Session, target: Target): Promise<boolean> {
  return session.execute<boolean>('return document.querySelector(arguments[0]) !== null;', rowSelector(target));
}

export function rowText(session: Session, target: Target, part: 'name' | 'preview'): Promise<string | null> {
  return session.execute<string | null>(
    'const row = document.querySelector(arguments[0]); const node = row && row.querySelector(arguments[1]); return node ? node.textContent : null;',
    rowSelector(target),
    part === 'name' ? '.vk-conv-name' : '.vk-conv-preview',
  );
}

export async function waitForPreview(session: Session, target: Target, text: string): Promise<void> {
  await waitUntil(async () => (await rowText(session, target, 'preview')) === text, `the preview "${text}"`);
}

export async function openConversation(session: Session, target: Target): Promise<void> {
  await session.waitFor(rowSelector(target), 20_000);
  // Clicked from inside the page: the list may redraw the row between a find and a click.
  await session.execute('document.querySelector(arguments[0]).click();', rowSelector(target));
  await waitUntil(
    async () => session.execute<boolean>('const row = document.querySelector(arguments[0]); return !!row && row.classList.contains("is-open");', rowSelector(target)),
    `conversation ${target.targetId} to open`,
  );
}

/** The drawn messages of the open conversation: text, sender line, state, type. */
export function drawnMessages(session: Session): Promise<{ text: string; sender: string | null; state: string; type: string; uid: string }[]> {
  return session.execute(`
    return [...document.querySelectorAll('message-list [data-key]')].map((row) => ({
      text: (row.querySelector('.vk-bubble, .vk-notice') || row).textContent,
      sender: row.querySelector('.vk-msg-sender') ? row.querySelector('.vk-msg-sender').textContent : null,
      state: row.dataset.state,
      type: row.dataset.messageType,
      uid: row.dataset.messageUid || '',
    }));`);
}

export async function waitForMessage(session: Session, text: string, state = 'sent') {
  let found: Awaited<ReturnType<typeof drawnMessages>>[number] | undefined;
  await waitUntil(async () => {
    found = (await drawnMessages(session)).find((m) => m.text === text && m.state === state);
    return found !== undefined;
  }, `the message "${text}" (${state})`);
  return found as NonNullable<typeof found>;
}

/** Right-clicks the element and chooses the item with that label in the kit's menu. */
export async function chooseFromMenu(session: Session, selector: string, label: string): Promise<void> {
  await session.waitFor(selector);
  const chosen = await session.execute<boolean>(
    `const target = document.querySelector(arguments[0]);
     target.scrollIntoView({ block: 'center' });
     const box = target.getBoundingClientRect();
     target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 5, clientY: box.top + 5 }));
     const item = [...document.querySelectorAll('.vk-menu .vk-menu-item')].find((node) => node.textContent === arguments[1]);
     if (!item) return false;
     item.click();
     return true;`,
    selector,
    label,
  );
  if (!chosen) throw new Error(`no menu item "${label}" on ${selector}`);
}

export const messageSelector = (uid: string) => `message-list [data-message-uid="${uid}"]`;

export async function sendFromComposer(session: Session, text: string): Promise<void> {
  await (await session.waitFor('.message-input')).type(text);
  await (await session.waitFor('.send-button')).click();
}

/** The connection state the kit shows ("connected" when no status line is up). */
export function connectionStatus(session: Session): Promise<string> {
  return session.execute<string>(
    "const line = document.querySelector('conversation-list .vk-status'); return line && !line.hidden ? line.dataset.status : 'connected';",
  );
}
