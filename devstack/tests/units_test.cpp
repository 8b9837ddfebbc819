#include <gtest/gtest.h>

#include "app/options.hpp"
#include "common/log.hpp"
#include "files/multipart.hpp"
#include "net/http_util.hpp"

namespace velmora::devstack {
namespace {

TEST(cookie_value, is_lenient_about_the_separators) {
  struct cookie_case {
    std::string header;
    std::optional<std::string> value;
  };
  const std::vector<cookie_case> cases{
      {"rong_auth_cookie=abc", "abc"},
      {"rong_auth_cookie=abc;21 Dec 2026 05:04:00 GMT;", "abc"},
      {"rong_auth_cookie=abc; 21 Dec 2026 05:04:00 GMT;", "abc"},
      {"a=1;rong_auth_cookie=\"abc\"", "abc"},
      {"xrong_auth_cookie=abc", std::nullopt},
      {"", std::nullopt},
      {";;;", std::nullopt},
  };
  for (const auto& [header, value] : cases) {
    EXPECT_EQ(cookie_value(header, "rong_auth_cookie"), value) << header;
  }
}

TEST(mask_query, hides_secret_parameters) {
  EXPECT_EQ(mask_query("/user/qrcode/check?tempToken=abc&x=1"),
            "/user/qrcode/check?tempToken=***&x=1");
  EXPECT_EQ(mask_query("/plain"), "/plain");
}

TEST(parse_options, reads_the_command_line) {
  auto options = parse_options({"--data", "d", "--im-port", "9", "--seed", "demo"}, "key");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->im_port, 9);
  EXPECT_EQ(options->business_port, 8080);
  EXPECT_TRUE(options->is_seeding_demo);
  EXPECT_EQ(options->app_key, "key");
  for (const auto& bad :
       std::vector<std::vector<std::string_view>>{{},
                                                  {"--data"},
                                                  {"--data", "d", "--im-port", "70000"},
                                                  {"--data", "d", "--seed", "x"},
                                                  {"--data", "d", "--what", "1"}}) {
    EXPECT_FALSE(parse_options(bad, "key").has_value());
  }
}

TEST(parse_multipart, rejects_broken_forms) {
  for (std::string_view body :
       {"", "--b\r\nno end of headers", "--b\r\n\r\nunterminated", "--b junk"}) {
    EXPECT_FALSE(parse_multipart("multipart/form-data; boundary=b", body).has_value()) << body;
  }
  auto parts =
      parse_multipart("multipart/form-data; boundary=\"b\"",
                      "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--");
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].data, "1");
}

}  // namespace
}  // namespace velmora::devstack
