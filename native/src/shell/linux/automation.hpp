#pragma once

#include "shell/linux/gtk_types.hpp"

namespace velmora::shell::gtk {

// Thread: main. True when WebKitWebDriver started us (it sets WEBKIT_INSPECTOR_SERVER); the
// view must then be created controlled by automation.
bool is_automation_requested();

// Thread: main. Allows automation on `context` and hands each session the one `view`; the
// view's close request (the session closing its window) destroys `window`.
void enable_automation(WebKitWebContext* context, WebKitWebView* view, GtkWidget* window);

}  // namespace velmora::shell::gtk
