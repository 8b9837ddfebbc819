#include "shell/download_name.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velmora::shell {
namespace {

TEST(download_name, makes_a_hostile_offer_a_plain_visible_name) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"report.pdf", "report.pdf"},
      {"季度 报告.xlsx", "季度 报告.xlsx"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\me\\evil.exe", "evil.exe"},
      {"folder/", "download"},
      {".", "download"},
      {"..", "download"},
      {"...", "download"},
      {"", "download"},
      {"  \t ", "download"},
      {".hidden", "hidden"},
      {"  . spaced .txt  ", "spaced .txt"},
      {". ..profile", "profile"},
      {"line\nbreak\r.txt", "linebreak.txt"},
      {std::string("nul\0/.x.sh", 10), "x.sh"},
      {"bell\x07\x7f.bin", "bell.bin"},
      {"a/..\x01.", "download"},
      {"archive.tar.gz", "archive.tar.gz"},
  };
  for (const auto& [offered, saved] : cases) {
    EXPECT_EQ(safe_download_name(offered), saved) << "offered: " << offered;
  }
}

TEST(download_name, cuts_a_long_name_at_a_character_keeping_the_extension) {
  // 3-byte characters: 200 bytes minus ".pdf" is not a multiple of 3.
  std::string long_stem;
  for (int i = 0; i < 100; ++i) long_stem += "报";
  const std::string cut = safe_download_name(long_stem + ".pdf");
  EXPECT_LE(cut.size(), max_download_name_bytes);
  EXPECT_EQ(cut.size(), 4 + 3 * ((max_download_name_bytes - 4) / 3));
  EXPECT_TRUE(cut.ends_with(".pdf"));
  EXPECT_TRUE(cut.starts_with("报报"));

  // What follows the last dot of a long name is no extension when it is long itself.
  const std::string dotted = "a." + std::string(300, 'b');
  EXPECT_EQ(safe_download_name(dotted), dotted.substr(0, max_download_name_bytes));

  const std::string fits(max_download_name_bytes, 'x');
  EXPECT_EQ(safe_download_name(fits), fits);
}

// Names pieced together from what makes naming hard: whatever the offer, the name is one
// visible component that fits, and stays UTF-8 when the offer was.
TEST(download_name, any_offer_of_tricky_pieces_gives_one_visible_component_that_fits) {
  // The separators last: every other offer goes without them, so that long names are cut too.
  const std::array<std::string_view, 12> pieces{
      "报", "😀", ".", "..", " ", "\n", "a", "pdf", std::string_view("\0", 1), "é", "/", "\\"};
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t last_piece = round % 2 == 0 ? pieces.size() - 1 : pieces.size() - 3;
    std::string offered;
    const auto count = std::uniform_int_distribution<int>(0, 120)(random);
    for (int i = 0; i < count; ++i) {
      offered += pieces[std::uniform_int_distribution<std::size_t>(0, last_piece)(random)];
    }
    const std::string name = safe_download_name(offered);
    ASSERT_FALSE(name.empty()) << offered;
    ASSERT_LE(name.size(), max_download_name_bytes) << offered;
    ASSERT_NE(name.front(), '.') << offered;
    ASSERT_TRUE(std::none_of(name.begin(), name.end(), [](char c) {
      return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    })) << offered;
    ASSERT_TRUE(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) << offered;
    // What the page may later name to show the file takes every name a download is saved under.
    ASSERT_TRUE(is_download_file_name(numbered_download_name(name, 9999))) << offered;
  }
}

TEST(download_name, takes_as_a_saved_download_only_a_plain_visible_name) {
  const std::vector<std::string> taken{"report.pdf", "季度 报告 (12).xlsx", "README", "a..b"};
  for (const auto& name : taken) EXPECT_TRUE(is_download_file_name(name)) << name;
  const std::vector<std::string> refused{
      "",     ".",       "..",      ".bashrc",     "../report.pdf",          "a/b",
      "a\\b", " spaced", "spaced ", "line\nbreak", std::string("nul\0x", 5), std::string(256, 'a')};
  for (const auto& name : refused) EXPECT_FALSE(is_download_file_name(name)) << name;
}

TEST(download_name, numbers_a_name_before_its_extension) {
  const std::vector<std::tuple<std::string, unsigned, std::string>> cases{
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 1, "report (1).pdf"},
      {"archive.tar.gz", 12, "archive.tar (12).gz"},
      {"README", 3, "README (3)"},
      {"download", 1, "download (1)"},
  };
  for (const auto& [name, number, numbered] : cases) {
    EXPECT_EQ(numbered_download_name(name, number), numbered) << name << " #" << number;
  }
}

}  // namespace
}  // namespace velmora::shell
