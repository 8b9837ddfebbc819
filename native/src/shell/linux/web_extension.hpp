#pragma once

#include <string>

#include "shell/linux/gtk_types.hpp"

namespace velmora::shell::gtk {

// Thread: main, before the first web view of `context` exists. Points WebKit at the folder of
// the velmora web extension (beside the executable in the build tree, under the library folder
// once installed) and gives the extension the bridge `token`. Without the extension the window
// still works, but pasted images cannot reach the page: that is logged now, and at each paste.
void load_web_extension(WebKitWebContext* context, const std::string& token);

}  // namespace velmora::shell::gtk
