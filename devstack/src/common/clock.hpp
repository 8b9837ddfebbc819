#pragma once

#include <chrono>
#include <cstdint>

namespace velmora::devstack {

// Milliseconds since the epoch, the unit of every stored time.
inline std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

inline constexpr std::int64_t minute_ms = 60'000;
inline constexpr std::int64_t day_ms = 24 * 60 * minute_ms;

}  // namespace velmora::devstack
