#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::assets {

// One embedded file: its key (path with a leading "/"), Brotli-compressed contents and the
// uncompressed size.
struct asset_entry {
  std::string_view key;
  std::string_view compressed;
  std::size_t size;
};

// Read-only, sorted by key; generated at build time.
using asset_table = std::span<const asset_entry>;

// The page's build output. Defined in generated code.
asset_table page_asset_table() noexcept;
// The shell's own files: "/bridge.js" and the window icon pixels. Defined in generated code.
asset_table shell_resource_table() noexcept;

// An asset ready to serve.
struct served_asset {
  std::string key;
  std::string body;
  std::string_view media_type;
};

enum class lookup_error { not_found, corrupt };

// Thread: any. Exact key lookup, decompressed.
std::expected<std::string, lookup_error> find_asset(asset_table table, std::string_view key);

// Receives the debug lines written when a request falls back to another asset.
using debug_sink = std::function<void(std::string_view)>;

// Thread: any. Maps a request path of the private origin to an asset: drop one trailing "/",
// percent-decode, drop one leading "/", empty means "index.html"; then the exact key,
// "<path>.html", "<path>/index.html" and finally "index.html", reporting each fallback.
std::expected<served_asset, lookup_error> resolve_request_path(asset_table table,
                                                               std::string_view request_path,
                                                               const debug_sink& debug);

// Media type chosen from the key's extension; text types carry charset=utf-8.
std::string_view media_type_for(std::string_view key) noexcept;

}  // namespace velmora::assets
