/*
 * Finds embedded files by key, unpacks them and maps request paths onto them. A request is first
 * normalized to a relative path, then tried as an exact key and after that under three fallback
 * keys, each attempt going through `serve` and `find_asset`. Only `not_found` moves the search on;
 * a corrupt entry ends it. Nothing is cached, so every successful lookup decompresses again.
 */
#include "lib/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "velmora/common/text.hpp"

namespace velmora::assets {
namespace {

std::string normalize(std::string_view request_path) {
  // Done before decoding, so only a literal slash is dropped: `/docs/` becomes `docs`, while
  // `/docs%2F` ends up as `docs/`.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  // A malformed escape stays as written: it simply names no asset.
  std::string path = common::percent_decode(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  return path.empty() ? std::string("index.html") : path;
}

std::expected<served_asset, lookup_error> serve(asset_table table, std::string key) {
  auto body = find_asset(table, key);
  if (!body) return std::unexpected(body.error());
  // Taken before `key` is moved from in the next line. The returned view points at a literal, so
  // it does not depend on the key's lifetime.
  const auto media_type = media_type_for(key);
  return served_asset{std::move(key), std::move(*body), media_type};
}

}  // namespace

std::expected<std::string, lookup_error> find_asset(asset_table table, std::string_view key) {
  // The binary search needs the table sorted by the same comparison. It yields the first key not
  // less than the wanted one, possibly a neighbour, hence the equality test after it.
  const auto entry = std::lower_bound(
      table.begin(), table.end(), key,
      [](const asset_entry& candidate, std::string_view wanted) { return candidate.key < wanted; });
  if (entry == table.end() || entry->key != key) return std::unexpected(lookup_error::not_found);

  std::string body(entry->size, '\0');
  std::size_t decoded_size = body.size();
  const auto result = BrotliDecoderDecompress(
      entry->compressed.size(), reinterpret_cast<const std::uint8_t*>(entry->compressed.data()),
      &decoded_size, reinterpret_cast<std::uint8_t*>(body.data()));
  // Contents longer than the stated size do not fit the buffer and fail in the decoder; shorter
  // ones succeed there and are caught by the size comparison.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry->size) {
    return std::unexpected(lookup_error::corrupt);
  }
  return body;
}

std::expected<served_asset, lookup_error> resolve_request_path(asset_table table,
                                                               std::string_view request_path,
                                                               const debug_sink& debug) {
  const std::string path = normalize(request_path);
  auto exact = serve(table, "/" + path);
  // A corrupt exact match is reported as such instead of being hidden behind a fallback page.
  if (exact || exact.error() != lookup_error::not_found) return exact;

  // For `/settings` the keys are `/settings.html`, `/settings/index.html` and `/index.html`, so an
  // unknown path normally gets the entry page.
  const std::array<std::pair<std::string, std::string>, 3> fallbacks{{
      {"/" + path + ".html", "Asset `" + path + "` not found; fallback to " + path + ".html"},
      {"/" + path + "/index.html",
       "Asset `" + path + "` not found; fallback to " + path + "/index.html"},
      {"/index.html", "Asset `" + path + "` not found; fallback to index.html"},
  }};
  for (const auto& [key, line] : fallbacks) {
    // `debug` must hold a callable: an empty `std::function` would throw at the first miss.
    debug(line);
    auto found = serve(table, key);
    if (found || found.error() != lookup_error::not_found) return found;
  }
  return std::unexpected(lookup_error::not_found);
}

std::string_view media_type_for(std::string_view key) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
  }};
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  // A dot before the last slash belongs to a directory: `/v1.2/readme` has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const auto extension = key.substr(dot);
  for (const auto& [known, type] : types) {
    // Only the key's side is lowered, so entries in the list must be lower case. The lengths are
    // compared too, which keeps `.js` from matching `.json`.
    if (std::equal(known.begin(), known.end(), extension.begin(), extension.end(),
                   [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); })) {
      return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace velmora::assets
