#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

// Progress of a call's request body: bytes sent so far and the body's total. Called on the
// thread that runs the call; whoever receives it marshals it onwards.
using progress_sink = std::function<void(std::uint64_t sent, std::uint64_t total)>;

// Raised once by whoever may abort a call (the page), read by the code that runs it.
using cancel_flag = std::shared_ptr<std::atomic<bool>>;

inline bool is_cancelled(const cancel_flag& flag) noexcept {
  return flag && flag->load(std::memory_order_relaxed);
}

}  // namespace velmora
