#pragma once

#include <string_view>

#include "lib/upload_staging.hpp"
#include "shell/linux/gtk_types.hpp"

namespace velmora::shell::gtk {

// Thread: main. Answers one staging request of bridge.js (see shell/upload_route.hpp): a piece
// is copied from WebKit's body stream into the staged file asynchronously, so the window stays
// responsive while large files come in. Answers are JSON: {"handle"}, {"size"} or {"error"}.
void serve_upload(WebKitURISchemeRequest* request, upload_staging& staging,
                  std::string_view bridge_token);

}  // namespace velmora::shell::gtk
