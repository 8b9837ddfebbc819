#pragma once

// A pre-scan that finds JSON nested too deeply before any parser sees it: recursive parsers,
// copies and destructors of such a document can exhaust the stack.
#include <cstddef>
#include <string_view>

namespace velmora::common {

// Whether brackets outside strings nest deeper than `max_depth`. Counts only; the text need
// not be valid JSON (a parser rejects what is malformed afterwards).
constexpr bool is_nested_deeper_than(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool is_in_string = false;
  bool is_escaped = false;
  for (char c : text) {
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
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace velmora::common
