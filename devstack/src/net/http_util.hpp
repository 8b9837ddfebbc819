#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/beast.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// A response with a body, its media type and the given status.
http_response make_response(http::status status, std::string body, std::string_view media_type);
http_response json_response(http::status status, const json& body);

// The path of a request target without its query, split at '/', percent-decoded, empty
// pieces dropped; nothing for a malformed target.
std::vector<std::string> path_segments(std::string_view target);
// The query parameters of a request target, percent-decoded ('+' is a space); the first of a
// repeated name wins.
std::map<std::string, std::string> query_parameters(std::string_view target);
// Escapes everything but RFC 3986's unreserved characters.
std::string percent_encode(std::string_view text);

// The value of one cookie from a Cookie header. Lenient: pieces are separated by ';' with
// or without a following space, and pieces that are not name=value are skipped.
std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// An HTTP-date for an Expires attribute, e.g. "Mon, 21 Dec 2026 05:04:00 GMT".
std::string http_date(std::int64_t epoch_ms);

}  // namespace velmora::devstack
