#pragma once

#include <functional>
#include <optional>

#include "shell/linux/gtk_types.hpp"
#include "shell/transfer_store.hpp"

namespace velmora::shell::gtk {

// The screenshot the user took, or nullopt when no desktop portal answers, the user cancelled
// or the portal's file cannot be read.
using screenshot_done = std::function<void(std::optional<transfer_file>)>;

// Thread: main. Asks the XDG desktop portal on the session bus for an interactive screenshot
// (the desktop lets the user pick the area), parented to `view`'s window. Never blocks: the
// portal call and its answer are asynchronous and both time out. `done` runs on the main
// thread, exactly once.
void take_screenshot(WebKitWebView* view, screenshot_done done);

}  // namespace velmora::shell::gtk
