// The real page, as built and embedded: every file of the build output comes back byte for
// byte, and the table holds nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "lib/assets.hpp"

namespace velmora::assets {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, which the byte comparison needs. A file that
// cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(embedded_page, RoundTripsEveryFileOfTheBuildOutput) {
  const fs::path dist = VELMORA_PAGE_DIST_PATH;
  ASSERT_TRUE(fs::is_directory(dist)) << dist;
  std::set<std::string> keys_on_disk;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    // Turns a path under dist into a key with forward slashes: dist/assets/a.js becomes
    // /assets/a.js.
    const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
    keys_on_disk.insert(key);
    const auto embedded = find_asset(page_asset_table(), key);
    ASSERT_TRUE(embedded.has_value()) << key;
    // Compared inside EXPECT_TRUE so that a mismatch reports the key and does not print two whole
    // files.
    EXPECT_TRUE(*embedded == read_file(item.path())) << key;
  }
  std::set<std::string> keys_in_table;
  for (const auto& entry : page_asset_table()) keys_in_table.emplace(entry.key);
  // The loop above finds files missing from the table; this also finds keys in the table that have
  // no file on disk.
  EXPECT_EQ(keys_in_table, keys_on_disk);
}

TEST(embedded_page, TableIsSortedForLookup) {
  const auto table = page_asset_table();
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));
}

TEST(embedded_page, EntryPageCarriesNoContentSecurityPolicy) {
  // The root path resolves to the entry page. The callback discards the text it is given, as only
  // the result matters here.
  const auto served = resolve_request_path(page_asset_table(), "/", [](std::string_view) {});
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, "/index.html");
  EXPECT_EQ(served->media_type, "text/html; charset=utf-8");
  EXPECT_EQ(served->body.find("Content-Security-Policy"), std::string::npos);
}

}  // namespace
}  // namespace velmora::assets
