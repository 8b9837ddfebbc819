#pragma once

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/curl_library.hpp"
#include "network/http_transfer.hpp"

namespace velmora::network {

// One thread driving every transfer through curl's multi interface, so a server that never
// answers holds only its own transfer. Tasks and completions run on that thread.
class network_runtime {
 public:
  // Loads `curl_file` (the system's libcurl unless a test names another); throws
  // std::runtime_error saying why when it cannot be used.
  explicit network_runtime(const std::string& curl_file = curl_library::system_file());
  // Stops the thread; transfers still in flight are abandoned without a completion.
  ~network_runtime();
  network_runtime(const network_runtime&) = delete;
  network_runtime& operator=(const network_runtime&) = delete;

  // Thread: any; returns at once. `task` runs soon on the network thread. A task that throws
  // loses only itself.
  void post(std::function<void()> task);

  // Thread: the network thread (from a task or a completion). `on_done` is called exactly once
  // on the network thread: at once when the request is refused before sending, otherwise when
  // the transfer ends.
  void send(http_request request, http_completion on_done);

  // Thread: any. The loaded libcurl, for whatever the commands make with it.
  const curl_functions& curl() const noexcept { return curl_.functions(); }

 private:
  void run();
  void run_posted_tasks();
  void finish_done_transfers();

  curl_library curl_;  // first made, last gone: everything below calls into it
  curl_owned<CURLM, CURLMcode> multi_;
  std::map<CURL*, std::unique_ptr<http_transfer>> transfers_;  // network thread only
  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
  std::atomic<bool> is_stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora::network
