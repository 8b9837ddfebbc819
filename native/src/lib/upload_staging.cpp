/*
 * Keeps uploaded files in a private folder and tracks each by a random handle in a map guarded by
 * one lock. A file is created empty, grows through pairs of begin_piece and finish_piece, and
 * leaves the map when it is claimed, discarded or spoiled by a bad piece. Claiming passes the duty
 * to delete the file from the store to a staged_file. The bytes themselves are written by the
 * caller through a descriptor, outside the lock.
 */
#include "lib/upload_staging.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "lib/unguessable_token.hpp"

namespace velmora {

staged_file::staged_file(std::filesystem::path path, std::uint64_t size)
    : path_(std::move(path)), size_(size) {}

staged_file::~staged_file() { remove(); }

// The source is left with an empty path, which remove() takes as nothing to delete; otherwise its
// destructor would delete the file now owned here.
staged_file::staged_file(staged_file&& other) noexcept
    : path_(std::exchange(other.path_, {})), size_(other.size_) {}

staged_file& staged_file::operator=(staged_file&& other) noexcept {
  if (this != &other) {
    // The file held so far is deleted before its path is overwritten, as nothing else would
    // remember it.
    remove();
    path_ = std::exchange(other.path_, {});
    size_ = other.size_;
  }
  return *this;
}

void staged_file::remove() noexcept {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

upload_staging::upload_staging() : upload_staging(std::filesystem::temp_directory_path()) {}

upload_staging::upload_staging(const std::filesystem::path& parent) {
  // mkdtemp makes the folder with mode 0700.
  std::string pattern = (parent / "velmora-upload-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make the upload folder");
  }
  folder_ = pattern;
}

upload_staging::~upload_staging() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Does no checking of its own: callers pass a handle just generated or already found in
// `entries_`, and new callers must do the same.
std::filesystem::path upload_staging::path_of(std::string_view handle) const {
  return folder_ / std::string(handle);
}

std::expected<std::string, std::string> upload_staging::create() {
  std::string handle = make_unguessable_token();
  // O_EXCL makes an existing file an error instead of reusing it. The entry is added only after
  // this succeeds, so a handle in the map had its file created.
  const int file = open(path_of(handle).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (file < 0)
    return std::unexpected(std::string("cannot create a staged file: ") + strerror(errno));
  close(file);
  std::lock_guard lock(mutex_);
  entries_.emplace(handle, entry{});
  return handle;
}

std::expected<int, std::string> upload_staging::begin_piece(std::string_view handle,
                                                            std::uint64_t offset) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(handle);
  if (found == entries_.end()) return std::unexpected("unknown upload handle");
  entry& staged = found->second;
  if (staged.is_writing) return std::unexpected("another piece of this file is being written");
  // Pieces must join without gap or overlap. After pieces of 100 and 50 bytes the size is 150, so
  // offset 150 is accepted and a repeat at 100 is refused.
  if (offset != staged.size) {
    return std::unexpected("piece starts at " + std::to_string(offset) + ", the file holds " +
                           std::to_string(staged.size) + " bytes");
  }
  const int file = open(path_of(handle).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (file < 0)
    return std::unexpected(std::string("cannot open the staged file: ") + strerror(errno));
  // Set only once the file is open, so a failed open does not block a later try. It stays set
  // until finish_piece, and claim refuses the file meanwhile.
  staged.is_writing = true;
  return file;
}

std::expected<std::uint64_t, std::string> upload_staging::finish_piece(std::string_view handle,
                                                                       std::uint64_t written,
                                                                       bool is_complete) {
  std::unique_lock lock(mutex_);
  const auto found = entries_.find(handle);
  // Also reached when the handle was discarded while its piece was being written.
  if (found == entries_.end()) return std::unexpected("unknown upload handle");
  entry& staged = found->second;
  staged.is_writing = false;
  staged.size += written;
  // The limit is inclusive: a file of exactly 2147483648 bytes is kept, one byte more drops it.
  if (is_complete && staged.size <= max_file_bytes) return staged.size;
  // Read before the erase, which leaves `staged` dangling.
  const bool is_too_large = staged.size > max_file_bytes;
  entries_.erase(found);
  lock.unlock();
  std::error_code ignored;
  std::filesystem::remove(path_of(handle), ignored);
  if (is_too_large) {
    return std::unexpected("file larger than " + std::to_string(max_file_bytes) + " bytes");
  }
  return std::unexpected("the piece could not be written");
}

void upload_staging::discard(std::string_view handle) {
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(handle);
    if (found == entries_.end()) return;
    entries_.erase(found);
  }
  std::error_code ignored;
  std::filesystem::remove(path_of(handle), ignored);
}

std::expected<staged_file, std::string> upload_staging::claim(std::string_view handle) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(handle);
  if (found == entries_.end()) return std::unexpected("unknown or already used file handle");
  if (found->second.is_writing) return std::unexpected("the file is still being written");
  // The size is copied out before the entry is erased. From here on the file is deleted when
  // `claimed`, or whatever it is moved into, is destroyed.
  staged_file claimed(path_of(handle), found->second.size);
  entries_.erase(found);
  return claimed;
}

}  // namespace velmora
