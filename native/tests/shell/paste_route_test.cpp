#include "shell/paste_route.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::shell {
namespace {

TEST(paste_route, TakesImagesAndTheTextWebKitCannotRead) {
  struct route_case {
    std::vector<std::string> offered;
    paste_route route;
  };
  const std::vector<route_case> cases = {
      {{"TARGETS", "image/png"}, paste_route::image},
      // A browser's copied image comes with its HTML: the image wins.
      {{"text/html", "UTF8_STRING", "image/png"}, paste_route::image},
      // xclip's and a terminal's text.
      {{"TARGETS", "UTF8_STRING"}, paste_route::x11_text},
      {{"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT"}, paste_route::x11_text},
      // GTK and Qt owners add MIME types, which WebKit reads itself.
      {{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}, paste_route::webkit},
      {{"UTF8_STRING", "text/html"}, paste_route::webkit},
      {{"STRING"}, paste_route::webkit},
      {{"TARGETS", "application/x-custom"}, paste_route::webkit},
      {{}, paste_route::webkit},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(choose_paste_route(test.offered), test.route)
        << (test.offered.empty() ? "nothing" : test.offered.back());
  }
}

}  // namespace
}  // namespace velmora::shell
