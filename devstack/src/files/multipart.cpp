#include "files/multipart.hpp"

#include <algorithm>
#include <cctype>

namespace velmora::devstack {
namespace {

constexpr int bad_form = 400;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of `name=` in a header such as `form-data; name="file"; filename="a.png"`.
std::optional<std::string> header_parameter(std::string_view header, std::string_view name) {
  auto lowered = lower(header);
  std::string key = std::string(name) + "=";
  std::size_t at = 0;
  while ((at = lowered.find(key, at)) != std::string::npos) {
    bool is_start = at == 0 || lowered[at - 1] == ';' || lowered[at - 1] == ' ';
    if (!is_start) {
      at += key.size();
      continue;
    }
    auto value = header.substr(at + key.size());
    if (!value.empty() && value.front() == '"') {
      auto close = value.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(value.substr(1, close - 1));
    }
    return std::string(trim(value.substr(0, value.find(';'))));
  }
  return std::nullopt;
}

std::optional<std::string> boundary_of(std::string_view content_type, std::string_view body) {
  if (auto boundary = header_parameter(content_type, "boundary")) return boundary;
  if (!body.starts_with("--")) return std::nullopt;
  auto line_end = body.find("\r\n");
  if (line_end == std::string_view::npos || line_end <= 2 || line_end > 72) return std::nullopt;
  return std::string(body.substr(2, line_end - 2));
}

}  // namespace

result<std::vector<form_part>> parse_multipart(std::string_view content_type,
                                               std::string_view body) {
  auto boundary = boundary_of(content_type, body);
  if (!boundary || boundary->empty()) return fail(bad_form, "the form has no boundary");
  const std::string delimiter = "--" + *boundary;
  auto at = body.find(delimiter);
  if (at == std::string_view::npos) return fail(bad_form, "the form is empty");
  std::vector<form_part> parts;
  for (;;) {
    at += delimiter.size();
    if (body.substr(at, 2) == "--") return parts;  // closing delimiter
    if (body.substr(at, 2) != "\r\n") return fail(bad_form, "malformed form delimiter");
    at += 2;
    auto headers_end = body.find("\r\n\r\n", at);
    if (headers_end == std::string_view::npos) return fail(bad_form, "malformed form part");
    form_part part;
    auto headers = body.substr(at, headers_end - at);
    while (!headers.empty()) {
      auto line_end = headers.find("\r\n");
      auto line = headers.substr(0, line_end);
      auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        auto name = lower(trim(line.substr(0, colon)));
        auto value = trim(line.substr(colon + 1));
        if (name == "content-disposition") {
          part.name = header_parameter(value, "name").value_or("");
          part.filename = header_parameter(value, "filename");
        } else if (name == "content-type") {
          part.media_type = std::string(value);
        }
      }
      if (line_end == std::string_view::npos) break;
      headers.remove_prefix(line_end + 2);
    }
    auto data_start = headers_end + 4;
    auto next = body.find("\r\n" + delimiter, data_start);
    if (next == std::string_view::npos) return fail(bad_form, "the form is not closed");
    part.data = body.substr(data_start, next - data_start);
    parts.push_back(std::move(part));
    at = next + 2;
  }
}

}  // namespace velmora::devstack
