// Which URLs count as the private origin: the bridge, the scheme handler and the navigation
// guard all decide by this.
#include "shell/private_origin.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace velmora::shell {
namespace {

TEST(private_origin, only_the_origin_and_urls_under_it_are_private) {
  const std::vector<std::pair<std::string_view, bool>> cases{
      {"velmora://app", true},
      {"velmora://app/", true},
      {"velmora://app/index.html#/Main", true},
      {"velmora://app.evil.example/", false},
      {"velmora://app:8080/", false},
      {"velmora://app@evil.example/", false},
      {"velmora://apps/", false},
      {"velmora://ap", false},
      {"http://app/", false},
      {"VELMORA://app/", false},
      {"", false},
  };
  for (const auto& [uri, is_private] : cases) EXPECT_EQ(is_private_url(uri), is_private) << uri;
}

}  // namespace
}  // namespace velmora::shell
