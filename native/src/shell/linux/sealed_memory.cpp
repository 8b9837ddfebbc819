#include "shell/linux/sealed_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velmora::shell::gtk {

std::expected<sealed_memory, std::string> sealed_memory::holding(std::string_view bytes) {
  const auto failure = [](const char* step) {
    return std::unexpected(std::string(step) + ": " + std::strerror(errno));
  };
  const int fd = memfd_create("velmora-pasted-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return failure("cannot make the memory");
  sealed_memory memory(fd, bytes.size());
  std::string_view left = bytes;
  while (!left.empty()) {
    const ssize_t written = write(fd, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return failure("cannot fill the memory");
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return failure("cannot seal the memory");
  }
  return memory;
}

sealed_memory::sealed_memory(sealed_memory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

sealed_memory& sealed_memory::operator=(sealed_memory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

sealed_memory::~sealed_memory() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace velmora::shell::gtk
