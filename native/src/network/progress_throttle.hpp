#pragma once

#include <chrono>
#include <cstdint>

namespace velmora::network {

// Decides which of curl's many progress calls reach the page: at most one per interval, never
// a count lower than one already reported (a redirect starts the body over), and the final one
// (everything sent) always, once. Bodies of size zero report nothing.
class progress_throttle {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds default_interval{100};

  explicit progress_throttle(std::chrono::milliseconds interval = default_interval)
      : interval_(interval) {}

  bool should_report(std::uint64_t sent, std::uint64_t total, clock::time_point now) {
    if (total == 0 || is_final_reported_ || sent > total) return false;
    if (sent == total) {
      is_final_reported_ = true;
    } else if (sent <= last_sent_ || (has_reported_ && now - last_time_ < interval_)) {
      return false;
    }
    has_reported_ = true;
    last_sent_ = sent;
    last_time_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds interval_;
  bool has_reported_ = false;
  bool is_final_reported_ = false;
  std::uint64_t last_sent_ = 0;
  clock::time_point last_time_{};
};

}  // namespace velmora::network
