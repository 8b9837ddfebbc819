#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace velmora {

// Writes log lines to a stream from its own thread, so a slow or blocked stream never holds a
// command. Lines wait in a queue bounded by count and by bytes; when it is full a line is
// dropped and counted, and the count is reported once there is room again.
class logger {
 public:
  struct limits {
    std::size_t lines = 4096;
    // A single line larger than this is still taken when nothing else waits, so a huge
    // response body is logged whenever the stream keeps up.
    std::size_t bytes = 32 * 1024 * 1024;
    // How long destruction waits for queued lines to be written.
    std::chrono::milliseconds shutdown_grace = std::chrono::seconds(2);
  };

  // `out` must outlive the logger; if it is still stuck when the grace ends, it must outlive
  // the process (std::cout and std::cerr do).
  explicit logger(std::ostream& out);
  logger(std::ostream& out, limits bounds);
  // Writes what is still queued, waiting at most the grace period: a stream stuck for good (a
  // pipe nobody reads) must not keep the process from ending when the window closes.
  ~logger();
  logger(const logger&) = delete;
  logger& operator=(const logger&) = delete;

  // Thread: any. Never blocks on the stream and never throws. Line breaks and other control
  // characters inside `line` are escaped, so one call is always one line of output.
  void write(std::string line) noexcept;

  // Thread: any. How many lines were dropped so far because the queue was full.
  std::uint64_t dropped_count() const;

 private:
  // Shared with the writer thread, which may outlive the logger when the stream is stuck.
  struct state;
  std::shared_ptr<state> state_;
};

}  // namespace velmora
