#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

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
  // User plus system CPU time the process has used so far.
  std::chrono::milliseconds cpu_time() const;
  std::size_t open_descriptors() const;
  bool is_ready() const { return im_port_ != 0; }
  unsigned short business_port() const { return business_port_; }
  unsigned short im_port() const { return im_port_; }

 private:
  pid_t pid_ = -1;
  unsigned short business_port_ = 0;
  unsigned short im_port_ = 0;
};

}  // namespace velmora::devstack::testing
