// The logger keeps lines whole and in order, and never makes a writer wait for its stream.
#include "lib/logger.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace velmora::testing {
namespace {

TEST(logger, writes_lines_in_order_with_control_characters_escaped) {
  std::ostringstream out;
  {
    logger log(out);
    log.write("first");
    log.write("two\r\nlines\x01");
    log.write("第三");
  }
  EXPECT_EQ(out.str(), "first\ntwo\\r\\nlines\\x01\n第三\n");
}

// A stream stuck on its first write until released: a full disk or a stopped reader.
class stuck_buffer : public std::stringbuf {
 public:
  void release() {
    std::lock_guard lock(mutex_);
    is_released_ = true;
    changed_.notify_all();
  }
  void wait_until_stuck() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return is_stuck_; });
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::unique_lock lock(mutex_);
    is_stuck_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return is_released_; });
    return std::stringbuf::xsputn(text, count);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool is_stuck_ = false;
  bool is_released_ = false;
};

TEST(logger, drops_and_counts_lines_when_the_stream_is_stuck) {
  stuck_buffer buffer;
  std::ostream out(&buffer);
  {
    logger log(out, {.lines = 4});
    log.write("taken by the writer");
    buffer.wait_until_stuck();
    for (int line = 0; line < 10; ++line) log.write("line " + std::to_string(line));
    EXPECT_EQ(log.dropped_count(), 6u);
    buffer.release();
  }
  const std::string text = buffer.str();
  EXPECT_NE(text.find("line 3\n"), std::string::npos);
  EXPECT_EQ(text.find("line 4\n"), std::string::npos);
  EXPECT_NE(text.find("丢弃了 6 行"), std::string::npos);
}

TEST(logger, bounds_the_bytes_waiting_but_takes_one_large_line_alone) {
  stuck_buffer buffer;
  std::ostream out(&buffer);
  {
    logger log(out, {.bytes = 10});
    log.write("taken by the writer");
    buffer.wait_until_stuck();
    log.write("a line over ten bytes");  // alone in the queue: taken
    log.write("x");                      // would pass the budget: dropped
    EXPECT_EQ(log.dropped_count(), 1u);
    buffer.release();
  }
  const std::string text = buffer.str();
  EXPECT_NE(text.find("a line over ten bytes\n"), std::string::npos);
  EXPECT_EQ(text.find("x\n"), std::string::npos);
}

TEST(logger, ending_does_not_wait_for_a_stream_stuck_for_good) {
  // Outlives the test: the writer thread still holds it after the logger has gone.
  static stuck_buffer buffer;
  static std::ostream out(&buffer);
  {
    logger log(out, {.shutdown_grace = std::chrono::milliseconds(50)});
    log.write("never gets through");
    buffer.wait_until_stuck();
  }  // returns although the stream is still stuck
  buffer.release();
}

}  // namespace
}  // namespace velmora::testing
