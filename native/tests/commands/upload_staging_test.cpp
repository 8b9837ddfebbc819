// The staging of the page's files: private on disk, written in order, claimed once.
#include "lib/upload_staging.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace velmora {
namespace {

// Masking with 0777 drops the file type that st_mode also carries, so a folder and a file compare
// directly with 0700 and 0600.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

// Runs one piece through its whole course: begin_piece lends a descriptor, the caller writes and
// closes it, then finish_piece is told the byte count and that writing went well. A failed ASSERT
// leaves just this helper; the calling test goes on.
void write_piece(upload_staging& staging, const std::string& handle, std::uint64_t offset,
                 std::string_view bytes) {
  const auto file = staging.begin_piece(handle, offset);
  ASSERT_TRUE(file) << file.error();
  ASSERT_EQ(write(*file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(*file);
  ASSERT_TRUE(staging.finish_piece(handle, bytes.size(), true));
}

TEST(upload_staging, keeps_files_private_and_removes_them_with_the_store) {
  std::filesystem::path folder;
  std::filesystem::path file;
  {
    upload_staging staging;
    // The paths are copied out because they are checked again after the store is gone. The handle
    // is also the file's name within the folder.
    folder = staging.folder();
    const auto handle = staging.create();
    ASSERT_TRUE(handle);
    file = folder / *handle;
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(upload_staging, takes_pieces_in_order_and_hands_the_file_over_once) {
  upload_staging staging;
  const std::string handle = *staging.create();
  // After "abc" the file holds 3 bytes, so offset 2 is refused and offset 3 accepted; "de" then
  // brings it to 5.
  write_piece(staging, handle, 0, "abc");
  EXPECT_EQ(staging.begin_piece(handle, 2).error(), "piece starts at 2, the file holds 3 bytes");
  write_piece(staging, handle, 3, "de");
  // This piece is left open on purpose: until finish_piece is called, both a second piece and a
  // claim must be refused.
  const auto open = staging.begin_piece(handle, 5);
  ASSERT_TRUE(open);
  EXPECT_EQ(staging.begin_piece(handle, 5).error(), "another piece of this file is being written");
  EXPECT_EQ(staging.claim(handle).error(), "the file is still being written");
  close(*open);
  // A piece of zero bytes is valid. It ends the writing and leaves the size at 5.
  ASSERT_TRUE(staging.finish_piece(handle, 0, true));

  // The claimed file is moved out of the inner block, so the destruction of the moved-from object
  // must not delete it. Resetting the optional then destroys the real owner, and the file goes
  // with it.
  std::optional<staged_file> claimed;
  {
    auto first = staging.claim(handle);
    ASSERT_TRUE(first);
    claimed.emplace(std::move(*first));
  }
  EXPECT_EQ(claimed->size(), 5u);
  EXPECT_EQ(std::filesystem::file_size(claimed->path()), 5u);
  EXPECT_EQ(staging.claim(handle).error(), "unknown or already used file handle");
  const auto path = claimed->path();
  claimed.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(upload_staging, a_failed_or_oversized_piece_discards_the_file) {
  upload_staging staging;
  const std::string failed = *staging.create();
  close(*staging.begin_piece(failed, 0));
  // The false says the write failed, which alone discards the file, so the later claim finds
  // nothing.
  EXPECT_EQ(staging.finish_piece(failed, 10, false).error(), "the piece could not be written");
  EXPECT_FALSE(staging.claim(failed));

  const std::string oversized = *staging.create();
  close(*staging.begin_piece(oversized, 0));
  // Nothing was written; the reported count alone, one byte over the limit, makes the store drop
  // the file.
  EXPECT_FALSE(staging.finish_piece(oversized, upload_staging::max_file_bytes + 1, true));
  EXPECT_FALSE(staging.claim(oversized));
  EXPECT_TRUE(std::filesystem::is_empty(staging.folder()));
}

TEST(upload_staging, refuses_handles_it_did_not_make) {
  upload_staging staging;
  // An empty handle, one that would climb out of the folder, and one of plain letters that was
  // never issued. discard has no result to check: it must simply cope with each.
  for (const std::string& handle : {std::string(), std::string("../x"), std::string(32, 'a')}) {
    EXPECT_FALSE(staging.begin_piece(handle, 0)) << handle;
    EXPECT_FALSE(staging.claim(handle)) << handle;
    staging.discard(handle);
  }
}

}  // namespace
}  // namespace velmora
