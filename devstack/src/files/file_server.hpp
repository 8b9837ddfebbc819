#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/log.hpp"
#include "net/beast.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

// The name prefix of an upload's temporary file while it is received.
inline constexpr std::string_view partial_upload_prefix = ".partial-";

struct upload_limits {
  // The largest file an upload may carry.
  std::uint64_t max_file_bytes = 20 * 1024 * 1024;
  // What one user's uploads may occupy in all.
  std::uint64_t quota_bytes_per_user = 1024ull * 1024 * 1024;
  // Uploads stop while the disk has less free space than this, so that messages and sign-ins
  // (which need the database to grow) keep working.
  std::uint64_t min_free_bytes = 512ull * 1024 * 1024;
};

struct file_context {
  stores& db;
  std::filesystem::path upload_dir;
  std::string base_url;
  upload_limits limits;
  request_log* log = nullptr;
  // Bytes of uploads still being received, per user: they count toward the quota already.
  std::unordered_map<std::string, std::uint64_t> bytes_in_flight;
};

// Serves file server requests on one connection (upload, download, placeholder image) until it
// closes. Uploads are streamed to disk and downloads from disk in bounded pieces.
asio::awaitable<void> run_file_session(tcp::socket socket, file_context& context);

}  // namespace velmora::devstack
