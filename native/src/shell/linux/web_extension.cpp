/*
 * Finds the folder that holds the web extension's file and hands that folder and the token to the
 * WebKit context. The candidates are tried in order and the first match ends the search; if none
 * matches, the context is left as it was and a warning is logged.
 */
#include "shell/linux/web_extension.hpp"

#include <webkit2/webkit2.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace velmora::shell::gtk {
namespace {

// The folder of the running executable.
std::filesystem::path executable_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : executable.parent_path();
}

}  // namespace

void load_web_extension(WebKitWebContext* context, const std::string& token) {
  const auto beside = executable_folder();
  // The build tree's folder, then the installed one (relative to the executable's folder).
  const std::array<std::filesystem::path, 2> folders{
      beside / "web-extensions", beside / VELMORA_INSTALLED_WEB_EXTENSION_FOLDER};
  for (const auto& folder : folders) {
    std::error_code error;
    // The error is not reported: a folder that is missing or unreadable counts as not holding the
    // file, and the next one is tried.
    if (!std::filesystem::is_regular_file(folder / VELMORA_WEB_EXTENSION_FILE, error)) continue;
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new_string(token.c_str()));
    return;
  }
  g_warning("the velmora web extension (%s) is missing; pasted images will not reach the page",
            VELMORA_WEB_EXTENSION_FILE);
}

}  // namespace velmora::shell::gtk
