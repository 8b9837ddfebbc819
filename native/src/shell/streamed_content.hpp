#pragma once

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace velmora::shell {

// Bytes that one thread receives piece by piece (a pasted image arriving from the clipboard
// owner) while other threads already read what has come, so that handing the content on
// overlaps receiving it. It ends exactly once, finished or failed; readers wait for the bytes
// they ask for until then. Thread: any.
class streamed_content {
 public:
  // `expected_size` only reserves memory (an announced size need not be kept to).
  explicit streamed_content(std::size_t expected_size = 0);

  // Content that has arrived whole.
  static std::shared_ptr<streamed_content> whole(std::string bytes);

  // The writer's side. Once the content has ended, further calls change nothing.
  void append(std::string_view piece);
  void finish();
  void fail(std::string reason);

  // Waits until the bytes [offset, offset + length) have arrived or the content has ended,
  // then returns what `read` makes of them: all of them, fewer at the end, none past it. The
  // failure's reason when the content failed before they all came. `read` runs under the
  // content's lock, so it should be short.
  using range_reader = std::function<std::string(std::string_view bytes)>;
  std::expected<std::string, std::string> read_range(std::size_t offset, std::size_t length,
                                                     const range_reader& read) const;

  // The whole content once finished, else nullptr. It never changes after that, so the
  // pointer stays valid as long as this object lives.
  const std::string* finished_bytes() const;

 private:
  enum class state { arriving, finished, failed };

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string bytes_;
  state state_ = state::arriving;
  std::string failure_;
};

}  // namespace velmora::shell
