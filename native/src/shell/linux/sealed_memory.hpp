#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velmora::shell::gtk {

// Bytes in an anonymous memory file that is sealed once written: whoever receives its
// descriptor (the web process) can map it, and no one can change, grow or shrink it any more.
// Owns the descriptor. Thread: any.
class sealed_memory {
 public:
  // A failure with its reason when the system refuses the memory.
  static std::expected<sealed_memory, std::string> holding(std::string_view bytes);

  sealed_memory(sealed_memory&& other) noexcept;
  sealed_memory& operator=(sealed_memory&& other) noexcept;
  sealed_memory(const sealed_memory&) = delete;
  sealed_memory& operator=(const sealed_memory&) = delete;
  ~sealed_memory();

  int descriptor() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  sealed_memory(int fd, std::size_t size) : fd_(fd), size_(size) {}

  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace velmora::shell::gtk
