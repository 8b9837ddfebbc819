#include "common/json_guard.hpp"

#include <optional>
#include <velmora/common/json_nesting.hpp>
#include <velmora/common/text.hpp>

namespace velmora::devstack {
namespace {

// The code unit of a "\uXXXX" escape starting at `at` (the backslash), if there is one.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    auto digit = common::hex_digit_value(text[i]);
    if (!digit) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(*digit);
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool is_too_deep(std::string_view text) {
  return common::is_nested_deeper_than(text, max_json_depth);
}

bool replace_lone_surrogates(std::string& text) {
  bool is_replaced = false;
  bool is_in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!is_in_string) {
      is_in_string = c == '"';
      continue;
    }
    if (c == '"') {
      is_in_string = false;
      continue;
    }
    if (c != '\\') continue;
    auto unit = escaped_unit(text, i);
    if (!unit) {
      ++i;  // an ordinary escape such as \" or \\ covers the next character
      continue;
    }
    if (is_high_surrogate(*unit)) {
      auto next = escaped_unit(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        i += 11;  // a proper pair
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      text.replace(i + 2, 4, "fffd");
      is_replaced = true;
    }
    i += 5;
  }
  return is_replaced;
}

json shallow_members(std::string_view text) {
  // The callback keeps the top-level object and its scalar members; containers below it are
  // parsed past without being stored, so no deep structure is ever built.
  auto keep = [](int depth, json::parse_event_t event, json&) {
    if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
      return depth == 0;
    }
    return depth <= 1;
  };
  auto parsed = json::parse(text, keep, false);
  return parsed.is_object() ? parsed : json::object();
}

}  // namespace velmora::devstack
