#pragma once

#include <string_view>

// What bridge.js may ask of the shell itself, beside the product commands.
namespace velmora::shell::shell_requests {

// The clipboard's image, for a paste that reached the page without one; answered with the
// page's description of the file (see describe_links) or null.
inline constexpr std::string_view clipboard_image = "clipboard-image";
// A screenshot the user takes through the desktop; answered as clipboard_image.
inline constexpr std::string_view screenshot = "screenshot";
// The content of a file held in memory (described as "inline"), by its path; answered with
// the bytes as base64.
inline constexpr std::string_view transfer_content = "transfer-content";

}  // namespace velmora::shell::shell_requests
