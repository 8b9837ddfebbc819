#pragma once

#include <filesystem>

namespace velmora::shell::gtk {

// Thread: main. The user's Downloads folder as the desktop names it (XDG_DOWNLOAD_DIR), else
// ~/Downloads; it may not exist yet.
std::filesystem::path downloads_folder();

}  // namespace velmora::shell::gtk
