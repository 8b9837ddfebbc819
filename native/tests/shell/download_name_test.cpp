#include "shell/download_name.hpp"

#include <gtest/gtest.h>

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
