/*
 * Works out what a staging request asks for from its head alone, without touching a file. The
 * token is checked first, then the prefix; an empty rest means create, while a handle means
 * discard or append, depending on the method. The first check that fails supplies the error text.
 */
#include "shell/upload_route.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora::shell {
namespace {

// Hex digits leave no room for a slash or dot in a handle. The cast matters because isxdigit is
// undefined for negative char values.
bool is_handle(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

std::expected<std::uint64_t, std::string> read_offset(std::string_view text) {
  std::uint64_t offset = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset);
  // The whole text must be the number: "12a" parses as 12 but stops before the a, so it is
  // refused.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected("a piece needs its offset in " + std::string(upload_offset_header));
  }
  return offset;
}

}  // namespace

std::expected<upload_route, std::string> parse_upload_route(const upload_request_head& head,
                                                            std::string_view bridge_token) {
  // An absent header arrives as an empty offered_token, which would match an empty bridge token
  // without the first test.
  if (bridge_token.empty() || head.offered_token != bridge_token) {
    return std::unexpected("staging is only accepted from the application's own pages");
  }
  std::string_view rest = head.path;
  if (!rest.starts_with(upload_path_prefix)) return std::unexpected("not a staging path");
  rest.remove_prefix(upload_path_prefix.size());
  if (rest.empty()) {
    if (head.method != "POST") return std::unexpected("a new staged file is made with POST");
    return upload_route{upload_route::action::create, {}, 0};
  }
  if (!is_handle(rest)) return std::unexpected("malformed upload handle");
  // Discard returns before the offset is read, so DELETE needs no offset header.
  if (head.method == "DELETE")
    return upload_route{upload_route::action::discard, std::string(rest), 0};
  if (head.method != "POST") return std::unexpected("a piece is sent with POST");
  const std::expected<std::uint64_t, std::string> offset = read_offset(head.offset);
  if (!offset) return std::unexpected(offset.error());
  return upload_route{upload_route::action::append, std::string(rest), *offset};
}

}  // namespace velmora::shell
