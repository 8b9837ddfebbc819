#pragma once

#include <sys/types.h>

#include "shell/linux/gtk_types.hpp"
#include "shell/linux/script_bridge.hpp"

namespace velmora::shell::gtk {

// Thread: main. Answers the page's download requests ({url, name}, see bridge.js): WebKit
// downloads the http(s) `url` in `view`'s context into the user's Downloads folder, under a
// safe form of `name` that no existing file has. While it runs, the page's onProgress hears the
// bytes received and the total (0 when unknown), and the page's abort stops it. The page hears
// {name} of the saved file once it is complete, or is refused with download_refusal's reason.
// A Downloads folder it creates gets the permissions the user's umask `user_mask` gives.
// `bridge` must outlive `view`.
void install_download_requests(WebKitWebView* view, script_bridge& bridge, mode_t user_mask);

}  // namespace velmora::shell::gtk
