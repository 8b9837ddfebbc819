/*
 * Exercises content that is appended to while other threads read ranges of it. A read waits until
 * its whole range has arrived or the content ends: finishing gives it the shorter rest, failing
 * gives it the error. The finished bytes can be had only after a successful finish.
 */
#include "shell/streamed_content.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace velmora::shell {
namespace {

std::expected<std::string, std::string> range_of(const streamed_content& content,
                                                 std::size_t offset, std::size_t length) {
  return content.read_range(offset, length,
                            [](std::string_view bytes) { return std::string(bytes); });
}

TEST(streamed_content, GivesWholeRangesShortOnesAtTheEndAndNoneBeyond) {
  const auto content = streamed_content::whole("0123456789");
  EXPECT_EQ(range_of(*content, 0, 4), "0123");
  EXPECT_EQ(range_of(*content, 8, 4), "89");
  EXPECT_EQ(range_of(*content, 10, 4), "");
  // 50 + SIZE_MAX wraps round to 49, so an end computed by plain addition would lie before the
  // offset.
  EXPECT_EQ(range_of(*content, 50, SIZE_MAX), "");
  ASSERT_NE(content->finished_bytes(), nullptr);
  EXPECT_EQ(*content->finished_bytes(), "0123456789");
}

// A reader asking ahead of the writer gets its range once it has all arrived, or what there
// is when the content ends short of it.
TEST(streamed_content, ReadersWaitForTheirRangeOrTheEnd) {
  streamed_content content;
  auto first = std::async(std::launch::async, [&] { return range_of(content, 2, 4); });
  auto last = std::async(std::launch::async, [&] { return range_of(content, 6, 4); });
  content.append("012");
  content.append("3456");
  // Seven bytes are in by now: offsets 2 to 5 are complete, but the range from 6 has one byte of
  // its four and keeps waiting until finish.
  EXPECT_EQ(first.get(), "2345");
  EXPECT_EQ(content.finished_bytes(), nullptr);
  content.append("78");
  content.finish();
  EXPECT_EQ(last.get(), "678");
  // Nothing changes an ended content.
  content.append("9");
  content.fail("late");
  EXPECT_EQ(*content.finished_bytes(), "012345678");
}

TEST(streamed_content, AFailureReachesWaitingAndLaterReaders) {
  streamed_content content(1024);
  content.append("01");
  auto waiting = std::async(std::launch::async, [&] { return range_of(content, 0, 4); });
  content.fail("the owner stopped sending the image");
  EXPECT_EQ(waiting.get(), std::unexpected(std::string("the owner stopped sending the image")));
  // Byte 0 did arrive, yet after a failure even a range that is fully there is refused.
  EXPECT_FALSE(range_of(content, 0, 1).has_value());
  EXPECT_EQ(content.finished_bytes(), nullptr);
}

}  // namespace
}  // namespace velmora::shell
