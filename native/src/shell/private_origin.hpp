#pragma once

#include <string_view>

namespace velmora::shell {

// The page's own origin: a custom scheme, so nothing outside the executable can serve it, and
// fixed, so the webview's local storage belongs to the same origin on every run.
inline constexpr std::string_view private_scheme = "velmora";
inline constexpr std::string_view private_origin = "velmora://app";
inline constexpr std::string_view entry_url = "velmora://app/";

// Thread: any. True for the origin itself and every URL under it; allocates nothing, so GTK
// signal handlers may call it without a try block.
constexpr bool is_private_url(std::string_view uri) noexcept {
  return uri.starts_with(private_origin) &&
         (uri.size() == private_origin.size() || uri[private_origin.size()] == '/');
}

// Path prefix under which files handed over by the system (drops, pasted images) are served.
inline constexpr std::string_view transfer_path_prefix = "/.velmora-transfer/";

}  // namespace velmora::shell
