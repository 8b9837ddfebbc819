#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace velmora {

// Thread: any. Runs `work` on a new thread with `stack_bytes` of stack, named `name`, and
// waits for it. The error is the system's text when the thread cannot be started. `work` must
// not throw.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          const std::string& name,
                                                          std::function<void()> work);

}  // namespace velmora
