#include "network/request_url.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

namespace velmora::network {
namespace {

void append_percent_escape(std::string& out, unsigned char byte) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '%';
  out += hex[byte >> 4];
  out += hex[byte & 0xf];
}

// Spaces and bytes above ASCII percent-encoded, as a browser sends them; control bytes stay,
// so that the request check refuses them.
std::string escape_url_text(std::string_view url) {
  std::string escaped;
  escaped.reserve(url.size());
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ' || byte >= 0x80) {
      append_percent_escape(escaped, byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string form_encode(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      append_percent_escape(encoded, byte);
    }
  }
  return encoded;
}

std::expected<std::string, std::string> url_with_params(const curl_functions& curl,
                                                        std::string_view url,
                                                        const string_map& params) {
  // curl's parser checks the URL (absolute, scheme included); the pairs are then added to the
  // text itself, because curl_url_get would rewrite the escapes of the page's URL and ours.
  const curl_owned<CURLU> parsed(curl.url(), {curl.url_cleanup});
  if (!parsed) return std::unexpected("out of memory while parsing the URL");
  const std::string url_text = escape_url_text(url);
  if (const CURLUcode code = curl.url_set(parsed.get(), CURLUPART_URL, url_text.c_str(), 0);
      code != CURLUE_OK) {
    return std::unexpected(std::string("invalid URL: ") + curl.url_strerror(code));
  }
  if (params.empty()) return url_text;
  const std::size_t fragment_start = std::min(url_text.find('#'), url_text.size());
  std::string with_query = url_text.substr(0, fragment_start);
  const std::size_t query_start = with_query.find('?');
  if (query_start == std::string::npos) {
    with_query += '?';
  } else if (query_start + 1 < with_query.size() && with_query.back() != '&') {
    with_query += '&';
  }
  bool is_first = true;
  for (const auto& [name, value] : params) {
    if (!is_first) with_query += '&';
    is_first = false;
    with_query += form_encode(name) + "=" + form_encode(value);
  }
  return with_query + url_text.substr(fragment_start);
}

}  // namespace velmora::network
