#pragma once

#include "shell/linux/gtk_types.hpp"
#include "shell/linux/script_bridge.hpp"
#include "shell/transfer_store.hpp"

namespace velmora::shell::gtk {

// Thread: main. WebKitGTK 2.50 gives a DOM drop no files and a paste event no image, so the
// shell hands them over itself: files dropped on `view`, the clipboard's image and screenshots
// taken through the desktop are served from `store` under unguessable paths, and bridge.js
// turns them into File objects and dispatches a drop (or answers its paste and screenshot
// requests). `bridge` and `store` must outlive `view`.
void install_file_transfer(WebKitWebView* view, script_bridge& bridge, transfer_store& store);

}  // namespace velmora::shell::gtk
