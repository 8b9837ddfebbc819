#pragma once

#include <sys/types.h>

#include "shell/linux/gtk_types.hpp"

namespace velmora::shell::gtk {

// Files the user downloads (a file message's link, the image viewer's download button) are
// the user's own, not the profile's: once written they get the permissions the user's umask
// `user_mask` gives, as if any other program had saved them, although the process creates
// everything private. Thread: main; `context` must be alive.
void give_downloads_user_permissions(WebKitWebContext* context, mode_t user_mask);

}  // namespace velmora::shell::gtk
