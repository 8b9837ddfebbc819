/*
 * Turns response bytes into UTF-8 text. decode_body reads the charset out of the media type and
 * picks the path: a UTF-8 body is checked first and repaired only when the check fails, another
 * charset goes through iconv, and a name iconv does not know falls back to the UTF-8 repair.
 * Checking and repairing both step through the text with utf8_sequence_length, so they agree on
 * what is valid.
 */
#include "network/charset.hpp"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::network {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The `charset` parameter of a media type, without quotes; nullopt when there is none.
std::optional<std::string> charset_of(std::string_view content_type) {
  const std::string lower = lower_case(content_type);
  std::size_t position = 0;
  // The search starts at the first semicolon, so the media type itself is never matched.
  // `text/html; Charset="GBK"` gives `gbk`; an unrelated parameter or an empty charset sends the
  // loop on to the next semicolon.
  while ((position = lower.find(';', position)) != std::string::npos) {
    ++position;
    std::size_t start = lower.find_first_not_of(" \t", position);
    if (start == std::string::npos || lower.compare(start, 8, "charset=") != 0) continue;
    start += 8;
    std::size_t end = lower.find(';', start);
    std::string value = lower.substr(start, end == std::string::npos ? end : end - start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// Length of the valid UTF-8 sequence at the start of `bytes`, 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The bounds check makes a sequence cut off by the end of the text invalid instead of reading
  // past it.
  const auto is_continuation = [&](std::size_t i) {
    return i < bytes.size() && (byte(i) & 0xC0) == 0x80;
  };
  // Needs at least one byte; both callers loop only while their text is not empty.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF cannot start a sequence, so
  // these reach the final 0.
  if (lead >= 0xC2 && lead <= 0xDF) return is_continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!is_continuation(1) || !is_continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!is_continuation(1) || !is_continuation(2) || !is_continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Skips one byte per failure, so each bad byte gets its own replacement: E4 BD 41 becomes two
// U+FFFD and then `A`.
std::string decode_utf8(std::string_view body) {
  std::string text;
  text.reserve(body.size());
  while (!body.empty()) {
    const std::size_t length = utf8_sequence_length(body);
    if (length == 0) {
      text += replacement_character;
      body.remove_prefix(1);
    } else {
      text += body.substr(0, length);
      body.remove_prefix(length);
    }
  }
  return text;
}

struct iconv_closer {
  void operator()(iconv_t handle) const noexcept { iconv_close(handle); }
};
using iconv_handle = std::unique_ptr<std::remove_pointer_t<iconv_t>, iconv_closer>;

std::optional<std::string> decode_with_iconv(std::string_view body, const std::string& charset) {
  iconv_t raw = iconv_open("UTF-8", charset.c_str());
  // iconv_open signals failure with -1, not null, so the handle gets its owner only after this
  // test.
  if (raw == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return std::nullopt;
  const iconv_handle converter(raw);
  std::string text;
  char buffer[4096];
  // iconv's interface takes a non-const input pointer but does not write through it.
  char* input = const_cast<char*>(body.data());
  std::size_t input_left = body.size();
  while (input_left > 0) {
    char* output = buffer;
    std::size_t output_left = sizeof buffer;
    const std::size_t converted =
        iconv(converter.get(), &input, &input_left, &output, &output_left);
    // Output converted before an error is good, so it is kept before the result is looked at.
    text.append(buffer, static_cast<std::size_t>(output - buffer));
    if (converted != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid or truncated sequence: one replacement character, then go on after its byte.
    text += replacement_character;
    ++input;
    --input_left;
    // Returns the converter to its initial shift state, so the bad bytes do not colour what
    // follows.
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  char* output = buffer;
  std::size_t output_left = sizeof buffer;
  // A call without input writes out what the converter still holds back, which would otherwise be
  // missing at the end.
  iconv(converter.get(), nullptr, nullptr, &output, &output_left);
  text.append(buffer, static_cast<std::size_t>(output - buffer));
  return text;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string decode_body(std::string body, std::string_view content_type) {
  const std::optional<std::string> charset = charset_of(content_type);
  const bool is_utf8 = !charset || *charset == "utf-8" || *charset == "utf8";
  if (is_utf8 && is_valid_utf8(body)) return body;
  if (is_utf8) return decode_utf8(body);
  if (auto text = decode_with_iconv(body, *charset)) return *std::move(text);
  return decode_utf8(body);
}

}  // namespace velmora::network
