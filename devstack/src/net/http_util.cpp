/*
 * Builds responses and converts between HTTP text and plain values for request handlers. The
 * functions share no state and can be called in any order. Input that cannot be parsed yields an
 * empty or absent result rather than an error, so callers cannot tell a malformed target from one
 * without segments or parameters.
 */
#include "net/http_util.hpp"

#include <array>
#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <ctime>
#include <velmora/common/text.hpp>

namespace velmora::devstack {

namespace urls = boost::urls;

http_response make_response(http::status status, std::string body, std::string_view media_type) {
  // 11 means HTTP/1.1; run_http_session replaces it with the request's version.
  http_response response{status, 11};
  response.set(http::field::server, "velmora-devstack");
  response.set(http::field::content_type, media_type);
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

http_response json_response(http::status status, const json& body) {
  // Replacement of invalid UTF-8 keeps a hostile stored string from breaking the reply.
  return make_response(status, body.dump(-1, ' ', false, json::error_handler_t::replace),
                       "application/json; charset=utf-8");
}

std::vector<std::string> path_segments(std::string_view target) {
  std::vector<std::string> segments;
  auto parsed = urls::parse_origin_form(target);
  if (!parsed) return segments;  // a malformed target names nothing
  // Splitting comes before decoding, so an escaped slash stays inside its piece: "/a%2Fb//c" gives
  // "a/b" and "c".
  for (auto segment : parsed->segments()) {
    if (!segment.empty()) segments.push_back(std::move(segment));
  }
  return segments;
}

std::map<std::string, std::string> query_parameters(std::string_view target) {
  std::map<std::string, std::string> parameters;
  auto parsed = urls::parse_origin_form(target);
  if (!parsed) return parameters;
  // Form-encoded: '+' stands for a space.
  for (auto parameter : parsed->params(urls::encoding_opts(true))) {
    if (!parameter.key.empty()) {
      // emplace leaves an existing key alone, so "a=1&a=2" gives "1". A name without a value is
      // kept with an empty string.
      parameters.emplace(std::move(parameter.key), std::move(parameter.value));
    }
  }
  return parameters;
}

std::string percent_encode(std::string_view text) {
  return urls::encode(text, urls::unreserved_chars);
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto semicolon = header.find(';');
    auto piece = common::trim(header.substr(0, semicolon));
    // Only the first '=' separates, so a value may contain more: b="x=y" gives x=y once the quotes
    // are gone. A ';' inside quotes still ends the piece.
    auto eq = piece.find('=');
    if (eq != std::string_view::npos && common::trim(piece.substr(0, eq)) == name) {
      auto value = common::trim(piece.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
    if (semicolon == std::string_view::npos) break;
    header.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

std::string http_date(std::int64_t epoch_ms) {
  // Whole seconds only: 1500 ms gives "Thu, 01 Jan 1970 00:00:01 GMT".
  std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 64> text{};
  // %a and %b follow the process's C locale, and HTTP needs the English names, so that locale must
  // stay "C".
  std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return std::string(text.data());
}

}  // namespace velmora::devstack
