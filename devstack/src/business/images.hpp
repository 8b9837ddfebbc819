#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::devstack {

// An SVG image of a QR code that encodes `text`; nothing when the text cannot be encoded.
std::optional<std::string> qr_code_svg(std::string_view text);

// A round SVG avatar with the first letter of `name` on a colour chosen from `id`.
std::string avatar_svg(std::string_view id, std::string_view name);

// `text` with the characters that are markup in XML escaped.
std::string xml_escape(std::string_view text);

}  // namespace velmora::devstack
