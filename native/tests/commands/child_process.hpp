#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

struct child_run {
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs `arguments` (the program first, no shell) to its end and collects its output.
child_run run_child(const std::vector<std::string>& arguments);

// What `velmora-invoke --peak-memory` reported as its own peak, in bytes; 0 when absent. (The
// rusage of a child counts the parent's peak in, so the child reports its own.)
std::uint64_t reported_peak_memory(const child_run& run);

}  // namespace velmora::testing
