#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::devstack {

inline constexpr int max_placeholder_side = 2000;

// A grey SVG of the given size with the size written on it, for a size such as "60x60"
// (each side 1 to max_placeholder_side); nothing for any other text.
std::optional<std::string> placeholder_svg(std::string_view size);

}  // namespace velmora::devstack
