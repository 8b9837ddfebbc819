#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "network/curl_library.hpp"
#include "network/records.hpp"

namespace velmora::network {

// Thread: any. `url` (absolute, scheme required) with every pair of `params` appended to its
// query in form encoding, after any query it already has; spaces and bytes above ASCII in `url`
// are percent-encoded. Fails with the URL-parser text of `curl`.
std::expected<std::string, std::string> url_with_params(const curl_functions& curl,
                                                        std::string_view url,
                                                        const string_map& params);

// Form encoding (application/x-www-form-urlencoded) of one name or value.
std::string form_encode(std::string_view text);

}  // namespace velmora::network
