#pragma once

#include <webkit2/webkit-web-extension.h>

namespace velmora::web_extension {

// Lets bridge.js register, in every document of the extension's pages, the receiver of the
// pasted images the shell sends. `bridge_token` must outlive the web process.
void install_paste_receiver(WebKitWebExtension* extension, const char* bridge_token);

}  // namespace velmora::web_extension
