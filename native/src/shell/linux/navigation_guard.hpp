#pragma once

#include "shell/linux/gtk_types.hpp"

namespace velmora::shell::gtk {

// Thread: main. Keeps `view` on the private origin: navigations and new-window requests to
// anywhere else are refused, and http/https links among them go to the system's browser.
void install_navigation_guard(WebKitWebView* view);

}  // namespace velmora::shell::gtk
