#pragma once

#include <webkit2/webkit-web-extension.h>

namespace velmora::web_extension {

// Gives the heap memory that loading and booting the page freed back to the system, once the
// web process has settled after each document has loaded.
void release_start_up_heap(WebKitWebExtension* extension);

}  // namespace velmora::web_extension
