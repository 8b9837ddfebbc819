#pragma once

#include <functional>
#include <string>
#include <variant>

#include "shell/linux/pasted_image_handoff.hpp"

namespace velmora::shell::gtk {

// What a paste gives the page: the clipboard's image, text that WebKit cannot read itself
// (UTF-8, checked), or monostate when WebKit's own paste should run (nothing the shell takes,
// the owner stopped answering, or the image could not be held).
using shell_paste = std::variant<std::monostate, pasted_image, std::string>;

struct clipboard_paste_handlers {
  // Runs once the clipboard read has ended, with what it gives the page.
  std::function<void(shell_paste pasted)> deliver;
  // Runs after `deliver`.
  std::function<void()> finished;
};

// Thread: main. Reads what a paste takes from the clipboard without blocking the main loop: the
// owner's formats are asked first, then the chosen one is transferred. On X the whole read runs
// on a worker thread over a connection of its own; elsewhere GTK transfers an image
// asynchronously on the main loop. Image formats a webview cannot show are re-encoded to PNG on
// a worker thread. The handlers run on the main thread.
void read_clipboard_paste(clipboard_paste_handlers handlers);

}  // namespace velmora::shell::gtk
