#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velmora::devstack {

using json = nlohmann::json;

// The deepest nesting any JSON the services read may have. Deeper documents are refused
// before they are parsed: copying or destroying them recurses once per level.
inline constexpr std::size_t max_json_depth = 64;

// Whether the text nests arrays and objects deeper than `max_json_depth`.
bool is_too_deep(std::string_view text);

// Rewrites each \u escape of a lone UTF-16 surrogate (what a cut emoji becomes) to \ufffd,
// in place and at the same length; returns whether there was any. The parser refuses such
// escapes, and the rewritten text lets the request's `id` be read to answer it.
bool replace_lone_surrogates(std::string& text);

// The members of the top-level object whose values are not containers; nested containers are
// skipped without being built. For reading the `id` of a request that is refused unread.
json shallow_members(std::string_view text);

}  // namespace velmora::devstack
