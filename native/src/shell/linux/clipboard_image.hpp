#pragma once

#include <functional>
#include <optional>

#include "shell/transfer_store.hpp"

namespace velmora::shell::gtk {

// The clipboard's image as a file for the page, or nullopt when the clipboard holds no image
// (or its owner stopped answering).
using clipboard_image_done = std::function<void(std::optional<transfer_file>)>;

// Thread: main. Reads the image on the clipboard without blocking the main loop: the owner's
// formats are asked first, then the chosen one is transferred. On X the whole read runs on a
// worker thread over a connection of its own; elsewhere GTK transfers it asynchronously on the
// main loop. Formats a webview cannot show are re-encoded to PNG on a worker thread. `done`
// runs on the main thread, exactly once.
void read_clipboard_image(clipboard_image_done done);

}  // namespace velmora::shell::gtk
