#include "shell/linux/downloads_folder.hpp"

#include <glib.h>

namespace velmora::shell::gtk {

std::filesystem::path downloads_folder() {
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (configured != nullptr && *configured != '\0') return configured;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace velmora::shell::gtk
