/*
 * Copies a byte string into a memfd and then seals it. A failed step returns its name with the
 * errno text.
 */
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
  file_descriptor fd(memfd_create("velmora-pasted-image", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0) return failure("cannot make the memory");
  std::string_view left = bytes;
  while (!left.empty()) {
    // write may take only part of the bytes, so the loop goes on from what is left.
    const ssize_t written = write(fd.get(), left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return failure("cannot fill the memory");
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  // Sealing has to follow the last write, since F_SEAL_WRITE makes later writes fail; F_SEAL_SEAL
  // then fixes the set of seals.
  if (fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return failure("cannot seal the memory");
  }
  return sealed_memory(std::move(fd), bytes.size());
}

}  // namespace velmora::shell::gtk
