#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace velmora::shell {

// Path prefix under which bridge.js stages the page's files for uploads, and the request
// headers it sends with every piece.
inline constexpr std::string_view upload_path_prefix = "/.velmora-upload/";
inline constexpr std::string_view upload_token_header = "X-Velmora-Bridge";
inline constexpr std::string_view upload_offset_header = "X-Velmora-Offset";

// One staging request of bridge.js:
//   POST   /.velmora-upload/          a new staged file; answers {"handle": …}
//   POST   /.velmora-upload/HANDLE    the next piece (the body) at the given offset
//   DELETE /.velmora-upload/HANDLE    drop the file (the call was aborted before it started)
struct upload_route {
  enum class action { create, append, discard };
  action kind = action::create;
  std::string handle;
  std::uint64_t offset = 0;
};

// What the request headers carried that the route depends on.
struct upload_request_head {
  std::string_view method;
  std::string_view path;
  std::string_view offered_token;  // empty when absent
  std::string_view offset;         // empty when absent
};

// Thread: any. Reads one staging request; only bridge.js, which holds the run's bridge token,
// may stage. The failure is the text the page is answered with.
std::expected<upload_route, std::string> parse_upload_route(const upload_request_head& head,
                                                            std::string_view bridge_token);

}  // namespace velmora::shell
