#include "shell/linux/private_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace velmora::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms shared_permissions = fs::perms::group_all | fs::perms::others_all;

// Removes the group and other permissions of `entry` if it has any; links are left alone.
void take_shared_permissions(const fs::path& entry, std::error_code& error) {
  const auto status = fs::symlink_status(entry, error);
  if (error || fs::is_symlink(status)) return;
  if ((status.permissions() & shared_permissions) == fs::perms::none) return;
  fs::permissions(entry, shared_permissions, fs::perm_options::remove | fs::perm_options::nofollow,
                  error);
}

}  // namespace

std::expected<void, std::string> make_private_folder(const fs::path& folder) {
  // mkdir with the mode itself, so the folder is never open, not even for a moment.
  fs::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected("cannot create " + built.string() + ": " + std::strerror(errno));
    }
  }
  // A profile folder that is itself a link (moved to another disk) is taken where it leads.
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error || !fs::is_directory(fs::symlink_status(real, error))) {
    return std::unexpected(folder.string() + " is not a folder");
  }
  take_shared_permissions(real, error);
  if (error) return std::unexpected("cannot restrict " + folder.string() + ": " + error.message());
  tighten_private_folder(real);
  return {};
}

mode_t make_new_files_private() { return ::umask(S_IRWXG | S_IRWXO); }

void tighten_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied,
                                           error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    std::error_code ignored;
    take_shared_permissions(entries->path(), ignored);
  }
}

}  // namespace velmora::shell::gtk
