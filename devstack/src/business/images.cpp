/*
 * Builds SVG images as plain strings: a QR code for a text, and a round avatar for an id and a
 * name. The avatar passes the name's first character through xml_escape before placing it in the
 * markup, while the QR drawing is made of numbers taken from the module grid. The functions share
 * no state and need no order of calls.
 */
#include "business/images.hpp"

#include <qrencode.h>

#include <array>
#include <memory>

namespace velmora::devstack {
namespace {

struct qr_deleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

// The first UTF-8 character of the text.
std::string_view first_character(std::string_view text) {
  if (text.empty()) return "?";
  auto lead = static_cast<unsigned char>(text.front());
  // The lead byte gives the length of the character: 0x41 means 1 byte, 0xC3 means 2 and 0xE4
  // means 3. The min below keeps a text cut off inside a character within its bounds.
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.substr(0, std::min(length, text.size()));
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> qr_code_svg(std::string_view text) {
  std::string input(text);
  // The library needs a terminated string, hence the copy of the view; a zero byte inside the text
  // would end it early. Version 0 lets the library choose the symbol size.
  std::unique_ptr<QRcode, qr_deleter> code(QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M));
  if (!code) return std::nullopt;
  constexpr int quiet_zone = 4;
  const int width = code->width;
  // The light margin is added on both sides: a 21-module code gives size 29, its first module sits
  // at 4,4, and the image is 29 * 6 = 174 pixels wide.
  const int size = width + 2 * quiet_zone;
  std::string path;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      // Bit 0 of each module byte says dark or light.
      if (code->data[y * width + x] & 1) {
        path += "M" + std::to_string(x + quiet_zone) + "," + std::to_string(y + quiet_zone) +
                "h1v1h-1z";
      }
    }
  }
  auto side = std::to_string(size);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + side + " " + side +
         "\" width=\"" + std::to_string(size * 6) + "\" height=\"" + std::to_string(size * 6) +
         "\" shape-rendering=\"crispEdges\"><rect width=\"100%\" height=\"100%\" "
         "fill=\"#fff\"/><path fill=\"#000\" d=\"" +
         path + "\"/></svg>";
}

std::string avatar_svg(std::string_view id, std::string_view name) {
  constexpr std::array<std::string_view, 8> colours{"#5B8FF9", "#5AD8A6", "#F6BD16", "#E8684A",
                                                    "#6DC8EC", "#9270CA", "#FF9D4D", "#269A99"};
  std::size_t hash = 0;
  // Unsigned overflow wraps, so long ids are fine and equal ids get equal colours. For "ab" the
  // hash is 97 * 31 + 98 = 3105, and 3105 % 8 = 1 picks the second colour.
  for (char c : id) hash = hash * 31 + static_cast<unsigned char>(c);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 60 60\" width=\"60\" "
         "height=\"60\"><circle cx=\"30\" cy=\"30\" r=\"30\" fill=\"" +
         std::string(colours[hash % colours.size()]) +
         "\"/><text x=\"30\" y=\"39\" font-family=\"sans-serif\" font-size=\"26\" "
         "text-anchor=\"middle\" fill=\"#fff\">" +
         xml_escape(first_character(name)) + "</text></svg>";
}

}  // namespace velmora::devstack
