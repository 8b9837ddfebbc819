#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "shell/pasted_image.hpp"

namespace velmora::shell::gtk {

// An image as the clipboard owner served it, in the format chosen for the page.
struct clipboard_payload {
  pasted_image_format format;
  std::string bytes;
};

// Thread: any but the main thread (it blocks). Reads the image on the CLIPBOARD selection of
// the X display `display_name` over a connection of its own, so that a large image, which the
// owner sends in increments (INCR), never waits for the GTK main loop. nullopt when the
// clipboard offers no image; a failure (with its reason) when the display cannot be reached,
// the owner refuses or stays silent for a few seconds, or the image is over `max_bytes`.
std::expected<std::optional<clipboard_payload>, std::string> read_x11_clipboard_image(
    const std::string& display_name, std::size_t max_bytes);

// Thread: any but the main thread (it blocks). Whether the CLIPBOARD selection of
// `display_name` offers an image, asked over a connection of its own, so that an owner that
// stopped answering delays nobody else's question; a failure when it does not answer in 5 s.
std::expected<bool, std::string> x11_clipboard_offers_image(const std::string& display_name);

}  // namespace velmora::shell::gtk
