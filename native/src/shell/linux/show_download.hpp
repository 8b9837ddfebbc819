#pragma once

#include "shell/linux/script_bridge.hpp"

namespace velmora::shell::gtk {

// Thread: main. Answers the page's requests to show a saved download (its file name in the
// Downloads folder, as a JSON string) in the user's file manager: selected in its folder
// through org.freedesktop.FileManager1, which the common file managers offer, else the folder
// opened by the desktop's handler for folders. Answered with null once the desktop took it;
// refused with the reason when the name is no saved download's or nothing could show it.
void install_show_download_requests(script_bridge& bridge);

}  // namespace velmora::shell::gtk
