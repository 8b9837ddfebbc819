#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "net/http_session.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

// The largest file an upload may carry.
inline constexpr std::uint64_t max_upload_bytes = 20 * 1024 * 1024;

struct file_context {
  stores& db;
  std::filesystem::path upload_dir;
  std::string base_url;
};

// Answers one file server request (upload, download, placeholder image). Never throws.
handled_response handle_file_request(file_context& context, http_request& request);
http_response upload_too_large();

}  // namespace velmora::devstack
