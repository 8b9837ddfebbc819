#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace velmora::shell {

// Which of the formats a clipboard owner offers the shell takes for a pasted image, and how the
// page receives it.
struct pasted_image_format {
  // The clipboard target to request, as the owner named it.
  std::string target;
  // The File the page receives: its name and media type.
  std::string file_name;
  std::string media_type;
  // Formats a webview cannot show (BMP, TIFF, ...) are re-encoded to PNG; the common web
  // formats are handed over byte for byte, as the owner served them.
  bool needs_png_conversion = false;
};

// A pasted image larger than this is refused rather than held in memory.
inline constexpr std::size_t max_pasted_image_bytes = 256 * 1024 * 1024;

// Thread: any. PNG first (what screenshot tools and browsers offer), then JPEG, GIF and WebP
// as they are, then any other image format for conversion; nullopt when nothing is an image.
std::optional<pasted_image_format> choose_pasted_image_format(std::span<const std::string> offered);

}  // namespace velmora::shell
