#include "shell/download_order.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora::shell {
namespace {

std::string order_for(const std::string& url) {
  return nlohmann::json{{"url", url}, {"name", "a.txt"}}.dump();
}

TEST(download_order, takes_only_http_and_https_addresses_that_name_a_host) {
  const std::vector<std::string> taken{
      "http://127.0.0.1:8000/file/7",
      "HTTPS://cdn.example/p/%E5%9B%BE.png",
      "https://user:secret@files.example:8443/a?b#c",
      "http://[::1]:9000/x",
      "http://example.com",
  };
  for (const auto& url : taken) {
    const auto order = parse_download_order(order_for(url));
    ASSERT_TRUE(order.has_value()) << url;
    EXPECT_EQ(order->url, url);
    EXPECT_EQ(order->name, "a.txt");
  }
  const std::vector<std::string> refused{
      "file:///etc/passwd", "javascript:alert(1)", "data:text/plain,hi", "ftp://example.com/a",
      "http:/example.com",  "http:///etc/passwd",  "https://:443/",      "http://user@/x",
      "http://[]/x",        "http://[::1/x",       "example.com/a",      "",
  };
  for (const auto& url : refused) {
    const auto order = parse_download_order(order_for(url));
    ASSERT_FALSE(order.has_value()) << url;
    EXPECT_EQ(order.error().reason, download_failure_reason::link) << url;
  }
}

TEST(download_order, refuses_a_request_without_string_url_and_name) {
  for (const std::string argument :
       {"", "null", "[]", "{\"url\":\"http://a/\"}", "{\"url\":1,\"name\":\"a\"}",
        "{\"url\":\"http://a/\",\"name\":null}", "{\"url\":\"http://a/\",\"name\":\"a\""}) {
    const auto order = parse_download_order(argument);
    ASSERT_FALSE(order.has_value()) << argument;
    EXPECT_EQ(order.error().reason, download_failure_reason::link) << argument;
  }
}

TEST(download_order, refusal_is_json_the_page_reads_even_from_broken_text) {
  const auto status =
      nlohmann::json::parse(download_refusal({download_failure_reason::status, "404"}));
  EXPECT_EQ(status, (nlohmann::json{{"reason", "status"}, {"detail", "404"}}));
  // A file system or network message may carry any bytes.
  const auto folder = nlohmann::json::parse(
      download_refusal({download_failure_reason::folder, "cannot create \xff\xfe: denied"}));
  EXPECT_EQ(folder["reason"], "folder");
  EXPECT_NE(folder["detail"].get<std::string>().find("denied"), std::string::npos);
  EXPECT_EQ(
      nlohmann::json::parse(download_refusal({download_failure_reason::cancelled, ""}))["reason"],
      "cancelled");
}

}  // namespace
}  // namespace velmora::shell
