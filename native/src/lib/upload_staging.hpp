#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace velmora {

// A staged file claimed by one call. Removes the file when destroyed, so the bytes live exactly
// as long as the transfer that sends them.
class staged_file {
 public:
  staged_file(std::filesystem::path path, std::uint64_t size);
  ~staged_file();
  staged_file(staged_file&& other) noexcept;
  staged_file& operator=(staged_file&& other) noexcept;
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

 private:
  void remove() noexcept;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
};

// Files the page hands over for uploads, kept on disk (never in a JSON string) until a command
// claims them by handle. The page writes a file in pieces, in order; a handle is 128 random
// bits, known only to this run, and can be claimed once. Everything lives in a private folder
// (0700, files 0600) that is removed with the store. Thread: any; members take one lock.
class upload_staging {
 public:
  // Larger files are refused while they are written.
  static constexpr std::uint64_t max_file_bytes = std::uint64_t{2} << 30;

  // Makes the private folder under `parent` (the system's temporary folder by default).
  // Throws std::system_error when it cannot.
  upload_staging();
  explicit upload_staging(const std::filesystem::path& parent);
  ~upload_staging();
  upload_staging(const upload_staging&) = delete;
  upload_staging& operator=(const upload_staging&) = delete;

  // A new, empty staged file; its handle.
  std::expected<std::string, std::string> create();

  // Opens the file of `handle` for the piece that starts at `offset`, which must be the size
  // written so far; no other piece may be under way. The caller owns the returned descriptor
  // (positioned at the end) and reports the outcome with finish_piece.
  std::expected<int, std::string> begin_piece(std::string_view handle, std::uint64_t offset);
  // Ends the piece begun last: `written` bytes when `is_complete`; a failed or oversized piece
  // discards the whole file. The failure explains why the file is gone.
  std::expected<std::uint64_t, std::string> finish_piece(std::string_view handle,
                                                         std::uint64_t written, bool is_complete);

  // Forgets `handle` and removes its file; unknown handles are ignored.
  void discard(std::string_view handle);

  // Hands the file over to one caller; the handle is forgotten. Unknown, claimed or unfinished
  // handles are refused with a text naming the reason.
  std::expected<staged_file, std::string> claim(std::string_view handle);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct entry {
    std::uint64_t size = 0;
    bool is_writing = false;
  };
  std::filesystem::path path_of(std::string_view handle) const;

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<std::string, entry, std::less<>> entries_;
};

}  // namespace velmora
