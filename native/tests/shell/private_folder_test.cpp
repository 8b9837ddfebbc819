/*
 * Runs make_private_folder on real folders below a fresh temporary directory and reads the
 * permission bits back. The tests cover creating missing folders, closing a tree that already
 * exists, refusing a path that is no folder, and a profile reached through a link. The fixture
 * makes the base folder before each test and removes it with its contents afterwards.
 */
#include "shell/linux/private_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora::shell::gtk {
namespace {

namespace fs = std::filesystem;

// lstat looks at a link itself, not its target. The mask drops the file type but keeps the setuid,
// setgid and sticky bits, so a stray one of those fails the comparison too.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The temporary stream closes at the end of its statement, so the content is written before the
// mode changes. Setting the mode explicitly keeps the result independent of the umask.
void write_file(const fs::path& path, unsigned mode) {
  std::ofstream(path) << "x";
  fs::permissions(path, static_cast<fs::perms>(mode));
}

class private_folder_test : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the string must be writable and base is taken
    // from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "velmora-private-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = pattern;
  }
  void TearDown() override { fs::remove_all(base); }

  fs::path base;
};

TEST_F(private_folder_test, creates_missing_folders_closed_from_the_start) {
  const auto profile = base / "share" / "velmora";
  ASSERT_TRUE(make_private_folder(profile));
  EXPECT_EQ(mode_of(base / "share"), 0700u);
  EXPECT_EQ(mode_of(profile), 0700u);
  // An existing parent is the user's own and stays as it is.
  fs::permissions(base, static_cast<fs::perms>(0755));
  // mkdtemp made base 0700, so it had to be widened to 0755 first; otherwise a parent closed by
  // mistake would go unnoticed.
  ASSERT_TRUE(make_private_folder(base / "cache"));
  EXPECT_EQ(mode_of(base), 0755u);
}

TEST_F(private_folder_test, closes_a_profile_that_an_earlier_run_left_open) {
  const auto profile = base / "velmora";
  fs::create_directories(profile / "localstorage");
  fs::permissions(profile, static_cast<fs::perms>(0755));
  fs::permissions(profile / "localstorage", static_cast<fs::perms>(0775));
  write_file(profile / "localstorage" / "velmora_app_0.localstorage", 0644);
  write_file(profile / "localstorage" / "velmora_app_0.localstorage-wal", 0666);
  write_file(profile / "salt", 0600);
  write_file(profile / "tool", 0755);
  // A link inside leads outside: what it points at is not the profile's to change.
  write_file(base / "outside", 0644);
  fs::create_symlink(base / "outside", profile / "link");

  ASSERT_TRUE(make_private_folder(profile));
  EXPECT_EQ(mode_of(profile), 0700u);
  EXPECT_EQ(mode_of(profile / "localstorage"), 0700u);
  EXPECT_EQ(mode_of(profile / "localstorage" / "velmora_app_0.localstorage"), 0600u);
  EXPECT_EQ(mode_of(profile / "localstorage" / "velmora_app_0.localstorage-wal"), 0600u);
  EXPECT_EQ(mode_of(profile / "salt"), 0600u);
  // Group and other lose their bits while the owner's stay: 0755 becomes 0700 here, as 0644 became
  // 0600 above.
  EXPECT_EQ(mode_of(profile / "tool"), 0700u);
  EXPECT_EQ(mode_of(base / "outside"), 0644u);
}

TEST_F(private_folder_test, refuses_a_profile_path_that_is_not_a_folder) {
  write_file(base / "velmora", 0644);
  EXPECT_FALSE(make_private_folder(base / "velmora"));
  EXPECT_FALSE(make_private_folder(base / "velmora" / "below-a-file"));
}

TEST_F(private_folder_test, a_profile_moved_elsewhere_behind_a_link_is_closed_where_it_is) {
  fs::create_directory(base / "other-disk");
  fs::permissions(base / "other-disk", static_cast<fs::perms>(0755));
  write_file(base / "other-disk" / "hsts-storage.sqlite", 0644);
  fs::create_directory_symlink(base / "other-disk", base / "velmora");
  // A link at the profile path itself is followed, unlike one inside the profile. The modes are
  // read at other-disk because lstat on the link would report the link's own.
  ASSERT_TRUE(make_private_folder(base / "velmora"));
  EXPECT_EQ(mode_of(base / "other-disk"), 0700u);
  EXPECT_EQ(mode_of(base / "other-disk" / "hsts-storage.sqlite"), 0600u);
}

}  // namespace
}  // namespace velmora::shell::gtk
