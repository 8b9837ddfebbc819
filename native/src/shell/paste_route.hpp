#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace velmora::shell {

// Who pastes what the clipboard offers.
enum class paste_route {
  // WebKit's own paste, as in any page.
  webkit,
  // The shell reads the image and hands it to the page as a File.
  image,
  // Text offered only under X's own name UTF8_STRING, without a MIME type: xclip, xsel and
  // terminals offer text so. WebKit's paste finds no text there and inserts nothing, so the
  // shell reads the text and pastes it.
  x11_text,
};

// The target the shell reads for `paste_route::x11_text`.
inline constexpr const char* x11_text_target = "UTF8_STRING";

// Text larger than this is refused: it reaches the page inside a script, escaped to ASCII, which
// can be six times its size.
inline constexpr std::size_t max_pasted_text_bytes = 16 * 1024 * 1024;

// Thread: any. An image wins over text (an image copied in a browser comes with HTML).
paste_route choose_paste_route(std::span<const std::string> offered);

}  // namespace velmora::shell
