#include "shell/download_name.hpp"

#include <algorithm>

namespace velmora::shell {
namespace {

constexpr std::string_view fallback_name = "download";
// Beyond this, what follows the last dot is not an extension worth keeping whole.
constexpr std::size_t max_extension_bytes = 16;

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The first `bytes` bytes of `text`, less the start of a character they would split.
std::string_view cut_at_character(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && is_utf8_continuation(text[bytes])) --bytes;
  return text.substr(0, bytes);
}

std::string_view trimmed(std::string_view text) {
  const auto is_space = [](char c) { return c == ' '; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Where the extension of `name` starts (its last dot), or npos when it has none: a dot that
// begins the name only hides it.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string safe_download_name(std::string_view offered) {
  std::string visible;
  visible.reserve(offered.size());
  std::copy_if(offered.begin(), offered.end(), std::back_inserter(visible),
               [](char c) { return !is_control(c); });
  std::string_view name = visible;
  const auto last_separator = std::find_if(name.rbegin(), name.rend(), is_separator);
  name.remove_prefix(static_cast<std::size_t>(name.rend() - last_separator));
  // Not hidden: no dot leads, also after spaces (". .profile").
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.remove_prefix(1);
  name = trimmed(name);
  if (name.empty()) return std::string(fallback_name);
  if (name.size() <= max_download_name_bytes) return std::string(name);

  std::string_view extension;
  if (const auto dot = extension_start(name);
      dot != std::string_view::npos && name.size() - dot <= max_extension_bytes) {
    extension = name.substr(dot);
  }
  const auto stem = cut_at_character(name.substr(0, name.size() - extension.size()),
                                     max_download_name_bytes - extension.size());
  return std::string(trimmed(stem)).append(extension);
}

std::string numbered_download_name(std::string_view safe_name, unsigned number) {
  if (number == 0) return std::string(safe_name);
  const auto dot = extension_start(safe_name);
  const auto stem = safe_name.substr(0, dot);
  const auto extension = dot == std::string_view::npos ? std::string_view() : safe_name.substr(dot);
  return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

bool is_download_file_name(std::string_view name) {
  // A numbered name may be a few bytes longer than a safe one; a Linux file name is 255 at most.
  constexpr std::size_t max_file_name_bytes = 255;
  return !name.empty() && name.size() <= max_file_name_bytes && name.front() != '.' &&
         name.front() != ' ' && name.back() != ' ' &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return is_control(c) || is_separator(c); });
}

}  // namespace velmora::shell
