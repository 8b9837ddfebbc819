#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <variant>

#include "shell/paste_route.hpp"
#include "shell/pasted_image.hpp"

namespace velmora::shell::gtk {

// An image as the clipboard owner served it, in the format chosen for the page.
struct clipboard_image {
  pasted_image_format format;
  std::string bytes;
};

// Text as the owner served it under UTF8_STRING (not checked here).
struct clipboard_text {
  std::string utf8;
};

// What a paste finds on the clipboard that the shell pastes itself; monostate when WebKit's own
// paste takes it (see choose_paste_route).
using clipboard_paste = std::variant<std::monostate, clipboard_image, clipboard_text>;

// Thread: any but the main thread (it blocks). Reads what a paste takes from the CLIPBOARD
// selection of the X display `display_name` over a connection of its own, so that a large
// image, which the owner sends in increments (INCR), never waits for the GTK main loop. A
// failure (with its reason) when the display cannot be reached, the owner refuses or stays
// silent for a few seconds, or an image is over max_pasted_image_bytes or text over
// max_pasted_text_bytes.
std::expected<clipboard_paste, std::string> read_x11_clipboard_paste(
    const std::string& display_name);

// Thread: any but the main thread (it blocks). Who pastes what the CLIPBOARD selection of
// `display_name` offers, asked over a connection of its own, so that an owner that stopped
// answering delays nobody else's question; a failure when it does not answer in 5 s.
std::expected<paste_route, std::string> x11_clipboard_paste_route(const std::string& display_name);

}  // namespace velmora::shell::gtk
