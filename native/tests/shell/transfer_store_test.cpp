/*
 * Checks a store that gives each added file a link and later resolves the link's path back to the
 * file. A batch added together returns its links in the order of its files, and paths that were
 * not handed out resolve to null. Further tests cover the limit on kept transfers, the JSON
 * describing links, and the uniqueness of tokens.
 */
#include "shell/transfer_store.hpp"

#include <gtest/gtest.h>

#include <set>

#include "lib/unguessable_token.hpp"
#include "shell/private_origin.hpp"

namespace velmora::shell {
namespace {

// Only the record is built: no file is created at the path, and the size of 3 is simply stated.
transfer_file disk_file(std::string name) {
  return {name, "image/png", 3, std::filesystem::path("dropped") / name};
}

TEST(transfer_store, ServesEachFileUnderItsOwnUnguessablePath) {
  transfer_store store;
  const auto links = store.add({disk_file("a.png"), disk_file("b.png")});
  ASSERT_EQ(links.size(), 2u);
  EXPECT_TRUE(links[0].url_path.starts_with(transfer_path_prefix));
  EXPECT_EQ(store.find(links[0].url_path)->name, "a.png");
  EXPECT_EQ(store.find(links[1].url_path)->name, "b.png");
  // The token is 128 bits of hex; each transfer gets a fresh one.
  const auto again = store.add({disk_file("a.png")});
  EXPECT_NE(again[0].url_path, links[0].url_path);
  // 128 bits take 32 hex digits; the other two characters are the slash and the file's one-digit
  // index.
  EXPECT_EQ(links[0].url_path.size(), transfer_path_prefix.size() + 32 + 2);
}

TEST(transfer_store, RejectsPathsItDidNotHandOut) {
  transfer_store store;
  const auto links = store.add({disk_file("a.png")});
  // Cutting the final index digit leaves the path up to its slash, so each suffix below takes the
  // index's place: 1 is past a batch of one, -1 and 0x are no plain index, and the bare path has
  // none.
  const std::string token_path = links[0].url_path.substr(0, links[0].url_path.size() - 1);
  for (const std::string& path :
       {token_path + "1", token_path + "-1", token_path + "0x", token_path,
        std::string(transfer_path_prefix) + "0/0", std::string("/index.html"), std::string()}) {
    EXPECT_EQ(store.find(path), nullptr) << path;
  }
}

TEST(transfer_store, ForgetsTheOldestTransfers) {
  transfer_store store;
  const auto first = store.add({disk_file("first.png")});
  // With the first one this makes kept_transfers + 1 transfers, just enough to push the oldest
  // out.
  for (std::size_t i = 0; i < transfer_store::kept_transfers; ++i) store.add({disk_file("x")});
  EXPECT_EQ(store.find(first[0].url_path), nullptr);
}

TEST(transfer_store, DescribesLinksForThePageAsAsciiJson) {
  transfer_store store;
  const auto links = store.add({disk_file("截图 \"1\".png"), disk_file("bad\xff.png")});
  // Non-ASCII escaped, bad UTF-8 replaced, quotes escaped: safe inside a script too.
  EXPECT_EQ(describe_links(links),
            "[{\"name\":\"\\u622a\\u56fe \\\"1\\\".png\",\"size\":3,"
            "\"type\":\"image/png\",\"url\":\"" +
                links[0].url_path +
                "\"},{\"name\":\"bad\\ufffd.png\",\"size\":3,"
                "\"type\":\"image/png\",\"url\":\"" +
                links[1].url_path + "\"}]");
}

TEST(unguessable_token, DoesNotRepeat) {
  std::set<std::string> tokens;
  // A set drops duplicates, so a single repeat would leave fewer than 1000 entries.
  for (int i = 0; i < 1000; ++i) tokens.insert(make_unguessable_token());
  EXPECT_EQ(tokens.size(), 1000u);
}

}  // namespace
}  // namespace velmora::shell
