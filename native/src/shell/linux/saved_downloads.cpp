#include "shell/linux/saved_downloads.hpp"

#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace velmora::shell::gtk {
namespace {

constexpr mode_t file_mode_before_mask = 0666;

// WebKitGTK up to 2.38 names the destination as a file URI, later versions as a path.
std::string destination_path(WebKitDownload* download) {
  const char* destination = webkit_download_get_destination(download);
  if (destination == nullptr) return {};
  if (!g_str_has_prefix(destination, "file:")) return destination;
  gchar* path = g_filename_from_uri(destination, nullptr, nullptr);
  std::string result = path != nullptr ? path : "";
  g_free(path);
  return result;
}

void on_finished(WebKitDownload* download, gpointer data) noexcept {
  const auto user_mask = static_cast<mode_t>(GPOINTER_TO_UINT(data));
  const std::string path = destination_path(download);
  if (path.empty()) return;
  // A failed or cancelled download leaves no file behind: then there is nothing to change.
  static_cast<void>(::chmod(path.c_str(), file_mode_before_mask & ~user_mask));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) noexcept {
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), data);
}

}  // namespace

void give_downloads_user_permissions(WebKitWebContext* context, mode_t user_mask) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started),
                   GUINT_TO_POINTER(static_cast<std::uint32_t>(user_mask)));
}

}  // namespace velmora::shell::gtk
