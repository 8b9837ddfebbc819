/*
 * Builds SVG pictures as strings from a size text and, for the scene, a pick number. Both public
 * functions first parse their text into bounded integers and return nothing if that fails; the
 * markup is then put together from those integers, not from the text itself. The scene turns its
 * pick into one hue and derives the sky and both hill colours from it through `hsl_colour`.
 * Nothing is stored between calls, so equal arguments give equal pictures.
 */
#include "files/placeholder_image.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora::devstack {
namespace {

// The whole text must be one number from 1 to `max`: "60px", "+5", an empty text and a value too
// large for an int are all refused. Leading zeros pass, so "060" is 60.
std::optional<int> number_in(std::string_view text, int max) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > max) {
    return std::nullopt;
  }
  return value;
}

struct size_pair {
  int width;
  int height;
};

// Splits at the first `x`. In "60x60x2" the height text is "60x2", which `number_in` refuses, so a
// second `x` needs no test of its own.
std::optional<size_pair> size_of(std::string_view size) {
  auto x = size.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = number_in(size.substr(0, x), max_placeholder_side);
  auto height = number_in(size.substr(x + 1), max_placeholder_side);
  if (!width || !height) return std::nullopt;
  return size_pair{*width, *height};
}

// "#rrggbb" of a colour given as hue (degrees, any value), saturation and lightness (0 to 1).
std::string hsl_colour(double hue, double saturation, double lightness) {
  // fmod keeps the sign of its argument, so 360 is added and the remainder taken again: -30
  // becomes 330. The switch below relies on a hue from 0 up to 360.
  hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
  // Hue 137.5, saturation 0.65 and lightness 0.55 give chroma 0.585, second 0.1706 and base
  // 0.2575. The hue lies in sector 2, so green gets the chroma and blue the second value; with the
  // base added the result is "#42d76d".
  double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
  double second = chroma * (1 - std::abs(std::fmod(hue / 60.0, 2.0) - 1));
  double base = lightness - chroma / 2;
  std::array<double, 3> rgb{};
  switch (static_cast<int>(hue / 60.0)) {
    case 0: rgb = {chroma, second, 0}; break;
    case 1: rgb = {second, chroma, 0}; break;
    case 2: rgb = {0, chroma, second}; break;
    case 3: rgb = {0, second, chroma}; break;
    case 4: rgb = {second, 0, chroma}; break;
    default: rgb = {chroma, 0, second}; break;
  }
  // Room for `#`, six hex digits and the terminating null, which the conversion to std::string
  // needs.
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x",
                static_cast<int>(std::lround((rgb[0] + base) * 255)),
                static_cast<int>(std::lround((rgb[1] + base) * 255)),
                static_cast<int>(std::lround((rgb[2] + base) * 255)));
  return text.data();
}

std::string svg_open(const size_pair& size) {
  auto w = std::to_string(size.width);
  auto h = std::to_string(size.height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">";
}

}  // namespace

std::optional<std::string> placeholder_svg(std::string_view size) {
  auto parsed = size_of(size);
  if (!parsed) return std::nullopt;
  auto w = std::to_string(parsed->width);
  auto h = std::to_string(parsed->height);
  // A fifth of the shorter side, but at least 8: 60x60 gives 12, while 20x300 would give 4 and
  // gets 8.
  auto font = std::to_string(std::max(8, std::min(parsed->width, parsed->height) / 5));
  return svg_open(*parsed) + "<rect width=\"100%\" height=\"100%\" " +
         "fill=\"#d9dde3\"/><text x=\"50%\" y=\"50%\" dominant-baseline=\"middle\" " +
         "text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" + font +
         "\" fill=\"#7a828e\">" + w + "×" + h + "</text></svg>";
}

std::optional<std::string> placeholder_scene_svg(std::string_view size, std::string_view pick) {
  auto parsed = size_of(size);
  auto number = number_in(pick, max_placeholder_pick);
  if (!parsed || !number) return std::nullopt;
  // Steps of 137.5 degrees keep any few neighbouring picks far apart on the colour wheel.
  double hue = *number * 137.5;
  // Sun and label follow the shorter side, so a long narrow picture does not get oversized ones.
  // For 400x200 the radius is 25 and the font size 28; the lower bounds keep both visible in tiny
  // pictures.
  auto shorter = std::min(parsed->width, parsed->height);
  auto sun_radius = std::to_string(std::max(2, shorter / 8));
  auto font = std::to_string(std::max(8, shorter / 7));
  auto label = "#" + std::to_string(*number) + " · " + std::to_string(parsed->width) + "×" +
               std::to_string(parsed->height);
  // The scene is drawn on a 100×100 grid stretched to the picture; sun and label are not
  // stretched, so they stay round and legible at every aspect ratio.
  return svg_open(*parsed) +
         "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         "<stop offset=\"0\" stop-color=\"" + hsl_colour(hue, 0.65, 0.55) + "\"/>"
         "<stop offset=\"1\" stop-color=\"" + hsl_colour(hue, 0.6, 0.85) + "\"/>"
         "</linearGradient></defs>"
         "<rect width=\"100%\" height=\"100%\" fill=\"url(#sky)\"/>"
         "<circle cx=\"75%\" cy=\"28%\" r=\"" + sun_radius + "\" fill=\"#fff4c7\"/>"
         "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\">"
         "<polygon points=\"0,70 18,45 35,62 55,38 75,58 100,42 100,100 0,100\" fill=\"" +
         hsl_colour(hue + 40, 0.35, 0.5) + "\"/>"
         "<polygon points=\"0,85 25,68 50,80 78,64 100,78 100,100 0,100\" fill=\"" +
         hsl_colour(hue + 80, 0.45, 0.3) + "\"/></svg>"
         "<text x=\"6%\" y=\"12%\" dominant-baseline=\"hanging\" font-family=\"sans-serif\" "
         "font-weight=\"bold\" font-size=\"" + font + "\" fill=\"#ffffff\" fill-opacity=\"0.92\">" +
         label + "</text></svg>";
}

}  // namespace velmora::devstack
