#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace velmora::devstack {

// One line per request on standard output. Thread-safe: several devstack instances (tests,
// benchmark) may share the process. Callers mask secrets before building the line.
class request_log {
 public:
  explicit request_log(bool is_enabled) : is_enabled_(is_enabled) {}
  void write(std::string_view service, std::string_view line);

 private:
  bool is_enabled_;
  std::mutex mutex_;
};

// The query string with the values of secret-bearing parameters replaced by "***".
std::string mask_query(std::string_view target);

}  // namespace velmora::devstack
