/*
 * Checks how a list of offered clipboard targets is turned into the one image format to ask for.
 * Each table row pairs an offer with the expected target, the resulting file name and media type,
 * and whether the bytes need converting to PNG. A second test covers offers that hold no image.
 */
#include "shell/pasted_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::shell {
namespace {

struct format_case {
  std::vector<std::string> offered;
  std::string target;
  std::string file_name;
  std::string media_type;
  bool needs_png_conversion;
};

TEST(pasted_image_format, PrefersWebFormatsAsOfferedAndConvertsTheRest) {
  // In the BMP row target and media type part: image/bmp is requested, while name and type already
  // describe the PNG it becomes.
  const std::vector<format_case> cases = {
      // A GTK owner offers every format gdk-pixbuf writes; PNG wins wherever it stands.
      {{"TARGETS", "image/bmp", "image/tiff", "image/png", "image/jpeg"},
       "image/png",
       "image.png",
       "image/png",
       false},
      {{"text/plain", "image/jpeg", "image/gif"}, "image/jpeg", "image.jpg", "image/jpeg", false},
      {{"image/webp"}, "image/webp", "image.webp", "image/webp", false},
      {{"UTF8_STRING", "image/bmp"}, "image/bmp", "image.png", "image/png", true},
  };
  for (const auto& test : cases) {
    const auto format = choose_pasted_image_format(test.offered);
    ASSERT_TRUE(format.has_value()) << test.target;
    EXPECT_EQ(format->target, test.target);
    EXPECT_EQ(format->file_name, test.file_name);
    EXPECT_EQ(format->media_type, test.media_type);
    EXPECT_EQ(format->needs_png_conversion, test.needs_png_conversion);
  }
}

TEST(pasted_image_format, FindsNothingWithoutAnImage) {
  // "imagex" begins like an image type but has no slash, so matching on "image" alone would
  // wrongly accept it.
  const std::vector<std::string> text_only = {"TARGETS", "UTF8_STRING", "text/plain", "imagex"};
  EXPECT_FALSE(choose_pasted_image_format(text_only).has_value());
  EXPECT_FALSE(choose_pasted_image_format({}).has_value());
}

}  // namespace
}  // namespace velmora::shell
