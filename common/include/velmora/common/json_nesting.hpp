#pragma once

// A pre-scan that finds JSON nested too deeply before any parser sees it: recursive parsers,
// copies and destructors of such a document can exhaust the stack.
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora::common {

// The offset of the first bracket outside strings that nests deeper than `max_depth`, if any.
// Counts only; the text need not be valid JSON (a parser rejects what is malformed afterwards).
constexpr std::optional<std::size_t> find_nesting_deeper_than(std::string_view text,
                                                              std::size_t max_depth) {
  std::size_t depth = 0;
  bool is_in_string = false;
  bool is_escaped = false;
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    const char c = text[offset];
    if (is_in_string) {
      if (is_escaped) {
        is_escaped = false;
      } else if (c == '\\') {
        is_escaped = true;
      } else if (c == '"') {
        is_in_string = false;
      }
    } else if (c == '"') {
      is_in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return offset;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

constexpr bool is_nested_deeper_than(std::string_view text, std::size_t max_depth) {
  return find_nesting_deeper_than(text, max_depth).has_value();
}

}  // namespace velmora::common
