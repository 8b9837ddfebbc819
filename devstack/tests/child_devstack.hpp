#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::devstack::testing {

// The built velmora-devstack as a child process with demo data, on free ports, for what needs
// a process of its own: being killed outright, or a descriptor limit of its own.
class child_devstack {
 public:
  // `descriptor_limit` caps open descriptors (soft and hard, so the service cannot raise it).
  explicit child_devstack(const std::filesystem::path& data_dir,
                          std::optional<unsigned> descriptor_limit = std::nullopt);
  ~child_devstack();
  child_devstack(const child_devstack&) = delete;
  child_devstack& operator=(const child_devstack&) = delete;

  // SIGKILL: no shutdown code runs.
  void kill_hard();
  std::size_t open_descriptors() const;
  // What the process has logged so far.
  std::string log_text() const;
  bool is_ready() const { return im_port_ != 0; }
  unsigned short business_port() const { return business_port_; }
  unsigned short im_port() const { return im_port_; }

 private:
  std::filesystem::path log_path_;
  pid_t pid_ = -1;
  unsigned short business_port_ = 0;
  unsigned short im_port_ = 0;
};

}  // namespace velmora::devstack::testing
