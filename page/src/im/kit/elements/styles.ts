// The kit's stylesheet, added once to the document. Sizes are multiples of --vk-base
// (the elements' `base-size` attribute).

const CSS = `
conversation-list, message-list { --vk-base: 6px; display: flex; flex-direction: column; height: 100%; min-height: 0;
  font-size: calc(var(--vk-base) * 2.33); color: #222; background: #fff; position: relative; box-sizing: border-box; }
.vk-status { padding: var(--vk-base) calc(var(--vk-base) * 2); font-size: calc(var(--vk-base) * 2); background: #fff4e5; color: #b76e00; }
.vk-status[hidden] { display: none; }
.vk-status.is-rejected { background: #fdecea; color: #c62828; }
.vk-conv-scroll { flex: 1; overflow-y: auto; min-height: 0; }
.vk-conv-row { display: flex; gap: calc(var(--vk-base) * 1.5); padding: calc(var(--vk-base) * 1.5) calc(var(--vk-base) * 2); cursor: pointer; align-items: center; }
.vk-conv-row:hover { background: #f2f3f5; }
.vk-conv-row.is-top { background: #f6f7f9; }
.vk-conv-row.is-open { background: #e6f0ff; }
.vk-avatar { width: calc(var(--vk-base) * 7); height: calc(var(--vk-base) * 7); border-radius: var(--vk-base); flex: none; background-color: #dfe3e8; display: inline-block; }
.vk-avatar-image { background-color: transparent; background-size: cover; background-position: center; background-repeat: no-repeat; }
.vk-conv-main { flex: 1; min-width: 0; }
.vk-conv-head, .vk-conv-foot { display: flex; align-items: center; gap: var(--vk-base); }
.vk-conv-name { flex: 1; font-weight: 500; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.vk-conv-time { font-size: calc(var(--vk-base) * 1.83); color: #999; flex: none; }
.vk-conv-preview { flex: 1; font-size: calc(var(--vk-base) * 2); color: #888; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.vk-mention { color: #e53935; flex: none; font-size: calc(var(--vk-base) * 2); }
.vk-badge { background: #f44336; color: #fff; border-radius: calc(var(--vk-base) * 1.5); padding: 0 var(--vk-base); font-size: calc(var(--vk-base) * 1.83); min-width: calc(var(--vk-base) * 1.5); text-align: center; flex: none; }
.vk-badge.is-muted { background: #bbb; }
.vk-dnd { color: #aaa; flex: none; font-size: calc(var(--vk-base) * 1.83); }
.vk-empty { color: #999; text-align: center; padding: calc(var(--vk-base) * 4); }
message-list > .vk-empty { flex: 1; display: flex; align-items: center; justify-content: center; background: #f5f5f5; }
message-list > .vk-empty[hidden] { display: none; }
.vk-msg-header { height: calc(var(--vk-base) * 8); line-height: calc(var(--vk-base) * 8); padding: 0 calc(var(--vk-base) * 3); border-bottom: 1px solid #eee; font-weight: 500; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; flex: none; }
.vk-msg-scroll { flex: 1; overflow-y: auto; min-height: 0; position: relative; background: #f5f5f5; }
.vk-msg-spacer { position: relative; width: 100%; }
.vk-msg-window { position: absolute; left: 0; right: 0; top: 0; }
.vk-msg-hint { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%); color: #999; font-size: calc(var(--vk-base) * 2); pointer-events: none; }
.vk-msg-hint.is-loading { top: calc(var(--vk-base) * 9.5); transform: translateX(-50%); background: #fff; border-radius: calc(var(--vk-base) * 2); padding: calc(var(--vk-base) * 0.5) calc(var(--vk-base) * 2); box-shadow: 0 1px 4px rgba(0,0,0,0.1); }
.vk-msg-hint[hidden] { display: none; }
.vk-time { text-align: center; color: #aaa; font-size: calc(var(--vk-base) * 1.83); padding: calc(var(--vk-base) * 1.5) 0 calc(var(--vk-base) * 0.5); }
.vk-msg-found { animation: vk-found 3s ease-out; }
@keyframes vk-found { 0%, 50% { background: rgba(255, 213, 79, 0.5); } 100% { background: transparent; } }
.vk-msg { display: flex; gap: var(--vk-base); padding: var(--vk-base) calc(var(--vk-base) * 2); align-items: flex-start; }
.vk-msg.is-own { flex-direction: row-reverse; }
.vk-msg-avatar { width: calc(var(--vk-base) * 6); height: calc(var(--vk-base) * 6); }
.vk-msg-body { max-width: 70%; min-width: 0; display: flex; flex-direction: column; }
.vk-msg.is-own .vk-msg-body { align-items: flex-end; }
.vk-msg-sender { font-size: calc(var(--vk-base) * 1.83); color: #888; margin-bottom: calc(var(--vk-base) * 0.5); }
.vk-bubble { background: #fff; border-radius: var(--vk-base); padding: var(--vk-base) calc(var(--vk-base) * 1.5); white-space: pre-wrap; word-break: break-word; }
.vk-msg.is-own .vk-bubble { background: #cfe6ff; }
.vk-bubble.is-image { padding: calc(var(--vk-base) * 0.5); background: transparent; }
.vk-image { max-width: 240px; max-height: 240px; cursor: zoom-in; border-radius: calc(var(--vk-base) * 0.66); display: block; }
.vk-file { display: flex; flex-direction: column; gap: calc(var(--vk-base) * 0.5); min-width: calc(var(--vk-base) * 25); }
.vk-file-name { font-weight: 500; word-break: break-all; }
.vk-file-size { font-size: calc(var(--vk-base) * 1.83); color: #888; }
.vk-at { color: #1565c0; font-weight: 500; }
.vk-link { color: #0b57d0; text-decoration: underline; word-break: break-all; }
.vk-conv-row:focus-visible, .vk-item:focus-visible { outline: 2px solid #0b57d0; outline-offset: -2px; }
.vk-live { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
.vk-link:focus-visible { outline: 2px solid #0b57d0; outline-offset: 1px; }
.vk-quote { border-left: 3px solid #1890ff; background: rgba(0,0,0,0.04); padding: calc(var(--vk-base) * 0.5) var(--vk-base); margin-bottom: var(--vk-base); font-size: calc(var(--vk-base) * 2); color: #666; }
.vk-quote-sender { color: #333; font-weight: 500; }
.vk-msg-state { font-size: calc(var(--vk-base) * 1.66); color: #999; margin-top: calc(var(--vk-base) * 0.5); }
.vk-msg-state.is-failed { color: #e53935; }
.vk-msg-state.is-preparing, .vk-msg-state.is-failed { display: flex; align-items: center; gap: calc(var(--vk-base) * 1); }
.vk-progress { width: calc(var(--vk-base) * 16); height: 4px; border-radius: 2px; background: #e5e5e5; overflow: hidden; }
.vk-progress-bar { height: 100%; background: #07c160; transition: width 0.2s; }
.vk-resend, .vk-cancel { border: 0; background: none; padding: 0; font: inherit; color: #1890ff; cursor: pointer; }
.vk-notice { text-align: center; padding: var(--vk-base) calc(var(--vk-base) * 4); color: #999; font-size: calc(var(--vk-base) * 2); }
.vk-notice > span, .vk-notice > .vk-notice-body { background: rgba(0,0,0,0.05); border-radius: calc(var(--vk-base) * 0.66); padding: calc(var(--vk-base) * 0.33) var(--vk-base); display: inline-block; }
.vk-menu { position: fixed; z-index: 3000; background: #fff; border: 1px solid #e4e7ed; border-radius: 4px; box-shadow: 0 2px 12px rgba(0,0,0,0.12); padding: 4px 0; min-width: 120px; font-size: 14px; }
.vk-menu-item { display: block; width: 100%; text-align: left; border: 0; background: none; padding: 6px 16px; cursor: pointer; font: inherit; color: #333; }
.vk-menu-item:hover, .vk-menu-item:focus { background: #ecf5ff; color: #409eff; outline: none; }
.vk-toast { position: absolute; left: 50%; bottom: calc(var(--vk-base) * 3); transform: translateX(-50%); background: rgba(0,0,0,0.75); color: #fff; padding: var(--vk-base) calc(var(--vk-base) * 2); border-radius: var(--vk-base); font-size: calc(var(--vk-base) * 2); z-index: 10; pointer-events: none; }
`

let isInstalled = false

export function installStyles(): void {
  if (isInstalled || typeof document === 'undefined') return
  const style = document.createElement('style')
  style.dataset.kit = 'velmora'
  style.textContent = CSS
  document.head.append(style)
  isInstalled = true
}
