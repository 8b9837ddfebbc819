#include "shell/paste_route.hpp"

#include <algorithm>

#include "shell/pasted_image.hpp"

namespace velmora::shell {

paste_route choose_paste_route(std::span<const std::string> offered) {
  if (choose_pasted_image_format(offered)) return paste_route::image;
  // Any MIME text type (text/plain, text/html, ...) is WebKit's to read.
  const bool has_mime_text = std::ranges::any_of(
      offered, [](const std::string& target) { return target.starts_with("text/"); });
  const bool has_x11_text = std::ranges::find(offered, x11_text_target) != offered.end();
  return has_x11_text && !has_mime_text ? paste_route::x11_text : paste_route::webkit;
}

}  // namespace velmora::shell
