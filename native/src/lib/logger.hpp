#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace velmora {

// Writes log lines to a stream from its own thread, so a slow or blocked stream never holds a
// command. Lines wait in a bounded queue; when it is full a line is dropped and counted, and the
// count is reported once there is room again.
class logger {
 public:
  static constexpr std::size_t default_capacity = 4096;

  explicit logger(std::ostream& out, std::size_t capacity = default_capacity);
  // Writes what is still queued, then stops the writer thread.
  ~logger();
  logger(const logger&) = delete;
  logger& operator=(const logger&) = delete;

  // Thread: any. Never blocks on the stream and never throws. Line breaks and other control
  // characters inside `line` are escaped, so one call is always one line of output.
  void write(std::string line) noexcept;

  // Thread: any. How many lines were dropped so far because the queue was full.
  std::uint64_t dropped_count() const;

 private:
  void drain();

  std::ostream& out_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable has_work_;
  std::deque<std::string> queue_;
  std::uint64_t dropped_ = 0;
  std::uint64_t dropped_unreported_ = 0;
  bool is_stopping_ = false;
  std::thread writer_;
};

}  // namespace velmora
