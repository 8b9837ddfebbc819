/*
 * Turns text into JSON values and back, and words the failures that reading can produce.
 * parse_json first runs check_nesting over the raw text and only then hands it to nlohmann's
 * parser, so a document nested too deep never becomes a value. The remaining functions keep no
 * state: missing_field and invalid_type build failure texts for a record's fields, and the last
 * two write JSON out.
 */
#include "network/json_reader.hpp"

#include <algorithm>
#include <optional>

#include "velmora/common/json_nesting.hpp"

namespace velmora::network {

std::optional<std::unexpected<std::string>> check_nesting(std::string_view text) {
  const auto offset = common::find_nesting_deeper_than(text, max_json_depth);
  if (!offset) return std::nullopt;
  const std::string_view before = text.substr(0, *offset);
  // Both numbers count from one, and the column counts bytes, not characters. With an offset of 5
  // and the only earlier line feed at index 2, the line is 2, line_start is 3 and the column is 3.
  const auto line = std::ranges::count(before, '\n') + 1;
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when on the first line
  const std::size_t column = *offset - line_start + 1;
  return std::unexpected(std::string(nesting_limit_error) + " at line " + std::to_string(line) +
                         " column " + std::to_string(column));
}

namespace {

std::string number_text(const json_value& value) { return value.dump(); }

}  // namespace

std::expected<json_value, std::string> parse_json(std::string_view text) {
  if (auto too_deep = check_nesting(text)) return *too_deep;
  try {
    return json_value::parse(text);
  } catch (const json_value::exception& error) {
    // The message is copied into the result's string here, before the exception object goes away.
    return std::unexpected(error.what());
  }
}

std::unexpected<std::string> missing_field(std::string_view name) {
  return std::unexpected("missing field `" + std::string(name) + "`");
}

std::unexpected<std::string> invalid_type(const json_value& found, std::string_view expected) {
  std::string description;
  switch (found.type()) {
    case json_value::value_t::null:
      description = "null";
      break;
    case json_value::value_t::boolean:
      description = found.get<bool>() ? "boolean `true`" : "boolean `false`";
      break;
    case json_value::value_t::number_integer:
    case json_value::value_t::number_unsigned:
      description = "integer `" + number_text(found) + "`";
      break;
    case json_value::value_t::number_float:
      description = "floating point `" + number_text(found) + "`";
      break;
    case json_value::value_t::string:
      description = "string " + json_quoted(found.get_ref<const std::string&>());
      break;
    case json_value::value_t::array:
      description = "sequence";
      break;
    case json_value::value_t::object:
      description = "map";
      break;
    default:
      description = "value";
      break;
  }
  return std::unexpected("invalid type: " + description + ", expected " + std::string(expected));
}

std::string json_quoted(std::string_view text) {
  // By default dump throws on bytes that are not UTF-8; `replace` lets a string with such bytes be
  // written all the same.
  return json_value(std::string(text)).dump(-1, ' ', false, json_value::error_handler_t::replace);
}

std::string to_json_text(const json_value& value) {
  return value.dump(-1, ' ', false, json_value::error_handler_t::replace);
}

}  // namespace velmora::network
