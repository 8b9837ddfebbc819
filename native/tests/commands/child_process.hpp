#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

struct child_run {
  int exit_status = -1;
  std::string standard_output;
  // The child's peak resident set, as the kernel accounted it.
  std::uint64_t peak_rss_bytes = 0;
};

// Runs `arguments` (the program first, no shell) to its end, its stderr discarded, and
// reports its output and peak memory.
child_run run_child(const std::vector<std::string>& arguments);

}  // namespace velmora::testing
