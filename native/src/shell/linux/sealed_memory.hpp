#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "shell/linux/file_descriptor.hpp"

namespace velmora::shell::gtk {

// Bytes in an anonymous memory file that is sealed once written: whoever receives its
// descriptor (the web process) can map it, and no one can change, grow or shrink it any more.
// Owns the descriptor. Thread: any.
class sealed_memory {
 public:
  // A failure with its reason when the system refuses the memory.
  static std::expected<sealed_memory, std::string> holding(std::string_view bytes);

  int descriptor() const { return fd_.get(); }
  std::size_t size() const { return size_; }

 private:
  sealed_memory(file_descriptor fd, std::size_t size) : fd_(std::move(fd)), size_(size) {}

  file_descriptor fd_;
  std::size_t size_ = 0;
};

}  // namespace velmora::shell::gtk
