/*
 * Matches the offered media types against a fixed preference table, then falls back to the first
 * other image type, marked for conversion.
 */
#include "shell/pasted_image.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace velmora::shell {
namespace {

struct web_image_format {
  std::string_view media_type;
  std::string_view file_name;
};

// In order of preference.
constexpr std::array<web_image_format, 4> web_formats{{{"image/png", "image.png"},
                                                       {"image/jpeg", "image.jpg"},
                                                       {"image/gif", "image.gif"},
                                                       {"image/webp", "image.webp"}}};

bool is_image_type(std::string_view target) { return target.starts_with("image/"); }

}  // namespace

std::optional<pasted_image_format> choose_pasted_image_format(
    std::span<const std::string> offered) {
  // The table drives the outer loop, so the owner's order does not matter: an offer of image/webp,
  // then image/png yields PNG.
  for (const auto& format : web_formats) {
    if (std::ranges::find(offered, format.media_type) != offered.end()) {
      return pasted_image_format{std::string(format.media_type), std::string(format.file_name),
                                 std::string(format.media_type), false};
    }
  }
  // Here the owner's order decides. For text/plain, image/bmp the target is image/bmp, while name
  // and type already describe the converted PNG.
  const auto other = std::ranges::find_if(offered, is_image_type);
  if (other == offered.end()) return std::nullopt;
  return pasted_image_format{*other, "image.png", "image/png", true};
}

}  // namespace velmora::shell
