#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "common/result.hpp"

namespace velmora::devstack {

// A file being received under a temporary name. It becomes visible under its final name only
// through `keep_as`; on every other way out (refusal, disconnect, error) it is removed, so a
// failed upload never leaves a partial file behind.
class partial_file {
 public:
  // Creates the file (failing when it cannot).
  static result<partial_file> create(std::filesystem::path temporary_path);
  partial_file(partial_file&& other) noexcept
      : path_(std::exchange(other.path_, {})),
        file_(std::move(other.file_)),
        is_kept_(other.is_kept_) {}
  partial_file& operator=(partial_file&&) = delete;
  ~partial_file();

  result<void> write(std::string_view bytes);
  // Flushes, closes and renames the file to `final_path`.
  result<void> keep_as(const std::filesystem::path& final_path);

 private:
  struct closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  partial_file(std::filesystem::path path, std::unique_ptr<std::FILE, closer> file)
      : path_(std::move(path)), file_(std::move(file)) {}

  std::filesystem::path path_;
  std::unique_ptr<std::FILE, closer> file_;
  bool is_kept_ = false;
};

}  // namespace velmora::devstack
