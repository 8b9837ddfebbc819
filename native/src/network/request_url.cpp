#include "network/request_url.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace velmora::network {
namespace {

struct url_deleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct curl_text_deleter {
  void operator()(char* text) const noexcept { curl_free(text); }
};

}  // namespace

std::string form_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0xf];
    }
  }
  return encoded;
}

result<std::string> url_with_params(std::string_view url, const string_map& params) {
  const std::unique_ptr<CURLU, url_deleter> parsed(curl_url());
  if (!parsed) return failure{"out of memory while parsing the URL"};
  const std::string url_text(url);
  if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url_text.c_str(), 0);
      code != CURLUE_OK) {
    return failure{std::string("invalid URL: ") + curl_url_strerror(code)};
  }
  for (const auto& [name, value] : params) {
    const std::string pair = form_encode(name) + "=" + form_encode(value);
    if (const CURLUcode code =
            curl_url_set(parsed.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY);
        code != CURLUE_OK) {
      return failure{std::string("invalid URL: ") + curl_url_strerror(code)};
    }
  }
  char* raw_text = nullptr;
  if (const CURLUcode code = curl_url_get(parsed.get(), CURLUPART_URL, &raw_text, 0);
      code != CURLUE_OK) {
    return failure{std::string("invalid URL: ") + curl_url_strerror(code)};
  }
  const std::unique_ptr<char, curl_text_deleter> text(raw_text);
  return std::string(text.get());
}

}  // namespace velmora::network
