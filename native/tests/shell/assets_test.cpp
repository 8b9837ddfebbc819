/*
 * Checks how a request path is turned into an embedded asset and what media type a key gets. The
 * assets are compressed with Brotli at run time and put into small in-memory tables, so the tests
 * do not depend on the real page. A path goes through resolve_request_path, which returns the key
 * and the decompressed body or a lookup_error, and passes one line to a callback for each fallback
 * it tries. Separate tables without an entry page, or with bytes that are not Brotli, bring out
 * the two errors.
 */
#include "lib/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::assets {
namespace {

std::string compress(const std::string& text) {
  // Brotli's own upper bound for this input, so the output always has room.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 1, '\0');
  // Used in both directions: the encoder reads the capacity from it and writes back the compressed
  // length, to which the string is then cut.
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small page: the entry, a script, a folder with its own index and a sibling .html file.
class fixture_table {
 public:
  fixture_table() {
    const std::vector<std::pair<std::string, std::string>> files{
        {"/about.html", "about page"},
        {"/docs/index.html", "docs index"},
        {"/index.html", "<!doctype html><p>entry</p>"},
        {"/main.js", std::string("console.log('\xe4\xbd\xa0')\0tail", 26)},
        {"/main.js.map", "{}"},
        {"/space name.txt", "spaced"},
    };
    // Two passes: the entries are made only after compressed_ has reached its final size, so
    // nothing they may refer to in it is moved by the vector growing. Each entry pairs the
    // compressed bytes with the length of the original body. The keys are listed in ascending byte
    // order, and the table keeps that order.
    for (const auto& [key, body] : files) compressed_.push_back({key, compress(body), body});
    for (const auto& file : compressed_) {
      entries_.push_back({file.key, file.compressed, file.body.size()});
    }
  }
  asset_table table() const { return entries_; }

 private:
  struct fixture_file {
    std::string key, compressed, body;
  };
  std::vector<fixture_file> compressed_;
  std::vector<asset_entry> entries_;
};

struct path_case {
  std::string request_path;
  std::string served_key;
  // The fallback lines expected, in order; empty when the path is found directly.
  std::vector<std::string> debug_lines;
};

// GoogleTest finds this overload through the argument's namespace and shows the request path for a
// failing case, where it would otherwise print the raw bytes of the struct.
void PrintTo(const path_case& item, std::ostream* out) { *out << '"' << item.request_path << '"'; }

class request_path_test : public testing::TestWithParam<path_case> {};

TEST_P(request_path_test, ServesTheExpectedAssetWithItsFallbackLines) {
  const fixture_table fixture;
  std::vector<std::string> lines;
  auto served = resolve_request_path(fixture.table(), GetParam().request_path,
                                     [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, GetParam().served_key);
  // The expected body is looked up by its key, so a case needs to state only which asset should be
  // served.
  EXPECT_EQ(served->body, *find_asset(fixture.table(), GetParam().served_key));
  // Compares order and number too, so a skipped or an extra fallback fails even if the right asset
  // is served.
  EXPECT_EQ(lines, GetParam().debug_lines);
}

// A path is tried as it is, then with .html, then with /index.html, and last as the entry page.
// For /docs/ the outer slashes go, docs and docs.html are missing, and docs/index.html is served
// after two lines; the last line names the asset that was used. Matching is case-sensitive, so
// /MAIN.JS ends at the entry page.
INSTANTIATE_TEST_SUITE_P(
    PathRules, request_path_test,
    testing::Values(
        path_case{"/", "/index.html", {}}, path_case{"", "/index.html", {}},
        path_case{"/main.js", "/main.js", {}}, path_case{"/main.js.map", "/main.js.map", {}},
        path_case{"/main.js/", "/main.js", {}},
        path_case{"/space%20name.txt", "/space name.txt", {}},
        path_case{"/about", "/about.html", {"Asset `about` not found; fallback to about.html"}},
        path_case{"/docs/",
                  "/docs/index.html",
                  {"Asset `docs` not found; fallback to docs.html",
                   "Asset `docs` not found; fallback to docs/index.html"}},
        path_case{"/Main/Friend",
                  "/index.html",
                  {"Asset `Main/Friend` not found; fallback to Main/Friend.html",
                   "Asset `Main/Friend` not found; fallback to Main/Friend/index.html",
                   "Asset `Main/Friend` not found; fallback to index.html"}},
        path_case{"/MAIN.JS",
                  "/index.html",
                  {"Asset `MAIN.JS` not found; fallback to MAIN.JS.html",
                   "Asset `MAIN.JS` not found; fallback to MAIN.JS/index.html",
                   "Asset `MAIN.JS` not found; fallback to index.html"}},
        // Escapes that do not decode stay as written; there is no disk to escape into.
        path_case{"/%zz/../%",
                  "/index.html",
                  {"Asset `%zz/../%` not found; fallback to %zz/../%.html",
                   "Asset `%zz/../%` not found; fallback to %zz/../%/index.html",
                   "Asset `%zz/../%` not found; fallback to index.html"}}));

TEST(asset_lookup, ScriptDecompressesByteForByteIncludingNulAndUtf8) {
  const fixture_table fixture;
  const auto script = find_asset(fixture.table(), "/main.js");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(*script, std::string("console.log('\xe4\xbd\xa0')\0tail", 26));
}

// The fallback chain ends at /index.html, which this table lacks, so an unknown path has nothing
// left to serve and gives not_found.
TEST(asset_lookup, WithoutEntryPageNothingIsServed) {
  const std::string body = "x";
  const std::string compressed = compress(body);
  const std::vector<asset_entry> table{{"/main.js", compressed, body.size()}};
  auto served = resolve_request_path(table, "/Main", [](std::string_view) {});
  ASSERT_FALSE(served.has_value());
  EXPECT_EQ(served.error(), lookup_error::not_found);
}

TEST(asset_lookup, CorruptEntryIsReportedNotServed) {
  // The key matches, but its bytes do not decompress to the stated 40. The result has to be
  // corrupt and not not_found, so that a damaged table can be told from a missing page.
  const std::vector<asset_entry> table{{"/index.html", "not brotli at all", 40}};
  auto served = resolve_request_path(table, "/", [](std::string_view) {});
  ASSERT_FALSE(served.has_value());
  EXPECT_EQ(served.error(), lookup_error::corrupt);
}

// Only the last extension counts: main.js.map is JSON and main.js.LICENSE.txt plain text. Case is
// ignored, as logo.PNG shows, and a dot in a folder name, as in /dir.d/noextension, is no
// extension. Whatever is unknown falls back to application/octet-stream.
TEST(media_types, ChosenByExtension) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-AbC.js", "text/javascript; charset=utf-8"},
      {"/main.js.map", "application/json"},
      {"/main.js.LICENSE.txt", "text/plain; charset=utf-8"},
      {"/assets/logo.PNG", "image/png"},
      {"/assets/style.css", "text/css; charset=utf-8"},
      {"/dir.d/noextension", "application/octet-stream"},
      {"/unknown.xyz", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(media_type_for(key), type) << key;
}

}  // namespace
}  // namespace velmora::assets
