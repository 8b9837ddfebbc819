#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "network/network_runtime.hpp"

namespace velmora::network {

// The network runtime, made when the first call needs it, on a thread of its own: loading
// libcurl and its TLS libraries takes about 15 ms, which the caller (the UI thread) must not
// wait for. Until a call comes, nothing is loaded, so a window at rest maps none of it. Calls
// that come while it loads wait for it; when it cannot be made, they hear why, and the next
// call tries again.
class runtime_loader {
 public:
  using ready_handler = std::function<void(network_runtime&)>;
  using failure_handler = std::function<void(const std::string& reason)>;

  // `curl_file`: the libcurl to load (see network_runtime).
  explicit runtime_loader(std::string curl_file);
  // Waits for a load in progress, whose waiting calls are answered first; then stops the runtime.
  ~runtime_loader();
  runtime_loader(const runtime_loader&) = delete;
  runtime_loader& operator=(const runtime_loader&) = delete;

  // Thread: any; returns at once. Exactly one of the two is called: `on_ready` with the runtime
  // (right here once it is made, else on the loading thread), or `on_failure` with the reason it
  // could not be made (on the loading thread).
  void with_runtime(ready_handler on_ready, failure_handler on_failure);

 private:
  void load();

  const std::string curl_file_;
  std::mutex mutex_;
  // Set once, by the loading thread; never changes after.
  std::unique_ptr<network_runtime> runtime_;
  std::vector<std::pair<ready_handler, failure_handler>> waiting_;
  bool is_loading_ = false;
  // Last: joined before anything it uses is gone.
  std::thread loading_;
};

}  // namespace velmora::network
