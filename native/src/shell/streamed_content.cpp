/*
 * Shares one growing buffer between a writer and waiting readers, with one mutex over bytes, state
 * and failure text. The writer's calls take effect only while the state is arriving, then wake the
 * readers to check their own ranges again. An ended state never changes, so finished_bytes can
 * give out a pointer that outlasts its lock.
 */
#include "shell/streamed_content.hpp"

#include <algorithm>

namespace velmora::shell {

streamed_content::streamed_content(std::size_t expected_size) { bytes_.reserve(expected_size); }

std::shared_ptr<streamed_content> streamed_content::whole(std::string bytes) {
  auto content = std::make_shared<streamed_content>();
  content->bytes_ = std::move(bytes);
  content->state_ = state::finished;
  return content;
}

void streamed_content::append(std::string_view piece) {
  if (piece.empty()) return;
  {
    const std::scoped_lock lock(mutex_);
    if (state_ != state::arriving) return;
    bytes_.append(piece);
  }
  changed_.notify_all();
}

void streamed_content::finish() {
  {
    const std::scoped_lock lock(mutex_);
    if (state_ != state::arriving) return;
    state_ = state::finished;
  }
  changed_.notify_all();
}

void streamed_content::fail(std::string reason) {
  {
    const std::scoped_lock lock(mutex_);
    if (state_ != state::arriving) return;
    state_ = state::failed;
    failure_ = std::move(reason);
    // Nobody may read a failed content any more.
    bytes_ = std::string();
  }
  changed_.notify_all();
}

std::expected<std::string, std::string> streamed_content::read_range(
    std::size_t offset, std::size_t length, const range_reader& read) const {
  std::unique_lock lock(mutex_);
  // Capping the length keeps the sum from wrapping round: a length of SIZE_MAX gives an end of
  // SIZE_MAX, which waits for the content to end.
  const std::size_t end = offset + std::min(length, SIZE_MAX - offset);
  changed_.wait(lock, [&] { return state_ != state::arriving || bytes_.size() >= end; });
  if (state_ == state::failed) return std::unexpected(failure_);
  // substr throws when its start lies past the end. With 10 bytes finished, offset 8 and length 5
  // give 2 bytes, offset 20 none.
  const std::size_t from = std::min(offset, bytes_.size());
  return read(std::string_view(bytes_).substr(from, std::min(end, bytes_.size()) - from));
}

const std::string* streamed_content::finished_bytes() const {
  const std::scoped_lock lock(mutex_);
  return state_ == state::finished ? &bytes_ : nullptr;
}

}  // namespace velmora::shell
