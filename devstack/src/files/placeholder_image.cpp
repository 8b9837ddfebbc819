#include "files/placeholder_image.hpp"

#include <algorithm>
#include <charconv>

namespace velmora::devstack {
namespace {

std::optional<int> side_of(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
      value > max_placeholder_side) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::string> placeholder_svg(std::string_view size) {
  auto x = size.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = side_of(size.substr(0, x));
  auto height = side_of(size.substr(x + 1));
  if (!width || !height) return std::nullopt;
  auto w = std::to_string(*width);
  auto h = std::to_string(*height);
  auto font = std::to_string(std::max(8, std::min(*width, *height) / 5));
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\"><rect width=\"100%\" height=\"100%\" " +
         "fill=\"#d9dde3\"/><text x=\"50%\" y=\"50%\" dominant-baseline=\"middle\" " +
         "text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" + font +
         "\" fill=\"#7a828e\">" + w + "×" + h + "</text></svg>";
}

}  // namespace velmora::devstack
