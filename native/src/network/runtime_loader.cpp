#include "network/runtime_loader.hpp"

#include <exception>

namespace velmora::network {

runtime_loader::runtime_loader(std::string curl_file) : curl_file_(std::move(curl_file)) {}

runtime_loader::~runtime_loader() {
  // Not under the lock: a load in progress takes it once more to hand over what it made.
  if (loading_.joinable()) loading_.join();
}

void runtime_loader::with_runtime(ready_handler on_ready, failure_handler on_failure) {
  std::unique_lock lock(mutex_);
  if (runtime_) {
    network_runtime& runtime = *runtime_;
    lock.unlock();
    on_ready(runtime);
    return;
  }
  waiting_.emplace_back(std::move(on_ready), std::move(on_failure));
  if (is_loading_) return;
  is_loading_ = true;
  // A thread left by a load that failed has handed everything over, or is about to.
  if (loading_.joinable()) loading_.join();
  loading_ = std::thread([this] { load(); });
}

void runtime_loader::load() {
  std::unique_ptr<network_runtime> made;
  std::string failure;
  try {
    made = std::make_unique<network_runtime>(curl_file_);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  std::vector<std::pair<ready_handler, failure_handler>> answered;
  network_runtime* runtime = made.get();
  {
    const std::lock_guard lock(mutex_);
    if (made) runtime_ = std::move(made);
    answered.swap(waiting_);
    is_loading_ = false;
  }
  for (auto& [on_ready, on_failure] : answered) {
    try {
      if (runtime != nullptr) {
        on_ready(*runtime);
      } else {
        on_failure(failure);
      }
    } catch (const std::exception&) {
      // A handler that throws loses only its own call.
    }
  }
}

}  // namespace velmora::network
