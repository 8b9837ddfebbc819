/*
 * Writes to a newly created temporary file that is either renamed by `keep_as` or deleted by the
 * destructor, with `is_kept_` set last so that a failed close or rename still ends in deletion.
 */
#include "files/partial_file.hpp"

namespace velmora::devstack {
namespace {

constexpr int storage_failure = 507;

}  // namespace

result<partial_file> partial_file::create(std::filesystem::path temporary_path) {
  // Mode `x` makes fopen fail when the path already exists, so an older file is not truncated.
  std::unique_ptr<std::FILE, closer> file(std::fopen(temporary_path.c_str(), "wbx"));
  if (!file) return fail(storage_failure, "the file could not be stored");
  return partial_file(std::move(temporary_path), std::move(file));
}

partial_file::~partial_file() {
  // A moved-from object has an empty path, so only the object that took the path over deletes the
  // file.
  if (is_kept_ || path_.empty()) return;
  file_.reset();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

result<void> partial_file::write(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    return fail(storage_failure, "the file could not be stored");
  }
  return {};
}

// Releases the stream even on failure, so `write` must not be called afterwards.
result<void> partial_file::keep_as(const std::filesystem::path& final_path) {
  // fclose reports a write that failed only when the buffer is flushed (a full disk).
  if (std::fclose(file_.release()) != 0)
    return fail(storage_failure, "the file could not be stored");
  std::error_code error;
  std::filesystem::rename(path_, final_path, error);
  if (error) return fail(storage_failure, "the file could not be stored");
  is_kept_ = true;
  return {};
}

}  // namespace velmora::devstack
