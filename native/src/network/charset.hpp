#pragma once

#include <string>
#include <string_view>

namespace velmora::network {

// Thread: any; never fails. The body decoded to UTF-8 with the charset named in `content_type`
// (UTF-8 when none is named or the name is unknown); undecodable bytes become U+FFFD. A body
// that is valid UTF-8 already is handed back as it is, without a copy.
std::string decode_body(std::string body, std::string_view content_type);

}  // namespace velmora::network
