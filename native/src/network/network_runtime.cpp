#include "network/network_runtime.hpp"

#include <stdexcept>
#include <utility>

namespace velmora::network {
namespace {

// Upper bound on one wait; a post or a socket event ends it earlier.
constexpr int poll_timeout_ms = 1000;

}  // namespace

network_runtime::network_runtime(const std::string& curl_file)
    : curl_(curl_file), multi_(curl().multi_init(), {curl().multi_cleanup}) {
  if (!multi_) throw std::runtime_error("curl multi handle could not be created");
  thread_ = std::thread([this] { run(); });
}

network_runtime::~network_runtime() {
  is_stopping_ = true;
  curl().multi_wakeup(multi_.get());
  thread_.join();
  for (const auto& [easy, transfer] : transfers_) curl().multi_remove_handle(multi_.get(), easy);
}

void network_runtime::post(std::function<void()> task) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  curl().multi_wakeup(multi_.get());
}

void network_runtime::send(http_request request, http_completion on_done) {
  auto transfer = http_transfer::create(curl(), std::move(request), on_done);
  if (!transfer) {
    on_done(std::unexpected(transfer.error()));
    return;
  }
  CURL* easy = (*transfer)->handle();
  if (const CURLMcode added = curl().multi_add_handle(multi_.get(), easy); added != CURLM_OK) {
    on_done(std::unexpected(curl().multi_strerror(added)));
    return;
  }
  transfers_.emplace(easy, std::move(*transfer));
}

void network_runtime::run() {
  while (!is_stopping_) {
    run_posted_tasks();
    int running = 0;
    curl().multi_perform(multi_.get(), &running);
    finish_done_transfers();
    curl().multi_poll(multi_.get(), nullptr, 0, poll_timeout_ms, nullptr);
  }
}

void network_runtime::run_posted_tasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(posted_mutex_);
    tasks.swap(posted_);
  }
  for (auto& task : tasks) {
    try {
      task();
    } catch (...) {
      // The boundary of the network thread: a failing task must not end the others.
    }
  }
}

void network_runtime::finish_done_transfers() {
  int messages_left = 0;
  while (CURLMsg* message = curl().multi_info_read(multi_.get(), &messages_left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    curl().multi_remove_handle(multi_.get(), easy);
    const auto found = transfers_.find(easy);
    if (found == transfers_.end()) continue;
    std::unique_ptr<http_transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    try {
      transfer->finish(code);
    } catch (...) {
      // As for tasks: one failing completion ends only its own call.
    }
  }
}

}  // namespace velmora::network
