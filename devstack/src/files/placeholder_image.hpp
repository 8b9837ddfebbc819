#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::devstack {

inline constexpr int max_placeholder_side = 2000;
inline constexpr int max_placeholder_pick = 1000;

// A grey SVG of the given size with the size written on it, for a size such as "60x60"
// (each side 1 to max_placeholder_side); nothing for any other text.
std::optional<std::string> placeholder_svg(std::string_view size);

// A landscape SVG of the given size, its colours and label chosen by `pick` (the query
// parameter `random`, 1 to max_placeholder_pick): neighbouring picks look clearly apart,
// and one pick looks the same at every size. Nothing for a bad size or pick.
std::optional<std::string> placeholder_scene_svg(std::string_view size, std::string_view pick);

}  // namespace velmora::devstack
