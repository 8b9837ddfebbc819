#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::network {

// Values read from the page or a server. Members are kept sorted by name (a lookup or an insert
// stays logarithmic on hostile bodies with many members); records with a fixed member order are
// written with nlohmann::ordered_json.
using json_value = nlohmann::json;

// Deepest nesting accepted from the page or a server. Rendering, masking and writing a value
// recurse, so the bound is checked before a document is parsed at all.
inline constexpr std::size_t max_json_depth = 128;
// How the failure for a document nested deeper than that begins.
inline constexpr std::string_view nesting_limit_error = "recursion limit exceeded";

// Thread: any. Finds nesting deeper than `max_json_depth` without building anything, so no later
// step (the parser included) ever sees such a document; the failure names where.
std::optional<std::unexpected<std::string>> check_nesting(std::string_view text);

// Thread: any. One JSON document, white space around it allowed; the failure carries the
// reader's message.
std::expected<json_value, std::string> parse_json(std::string_view text);

// The reader's texts for a value that does not fit a record.
std::unexpected<std::string> missing_field(std::string_view name);
std::unexpected<std::string> invalid_type(const json_value& found, std::string_view expected);

// A JSON string written as JSON; bytes that are not UTF-8 become replacement characters.
std::string json_quoted(std::string_view text);
// A value written as compact JSON, bytes that are not UTF-8 replaced.
std::string to_json_text(const json_value& value);

}  // namespace velmora::network
