#include "files/file_server.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace velmora::devstack::testing {
namespace {

struct form_field {
  std::string name;
  std::string value;
  std::optional<std::string> filename;
  std::string media_type;
};

std::string form(const std::vector<form_field>& fields, const std::string& boundary) {
  std::string body;
  for (const auto& field : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.name + "\"";
    if (field.filename) body += "; filename=\"" + *field.filename + "\"";
    body += "\r\n";
    if (!field.media_type.empty()) body += "Content-Type: " + field.media_type + "\r\n";
    body += "\r\n" + field.value + "\r\n";
  }
  return body + "--" + boundary + "--\r\n";
}

http_reply upload(unsigned short port, const std::vector<form_field>& fields,
                  const std::string& content_type = "multipart/form-data; boundary=XyZ42") {
  return http_call(port, http::verb::post, "/file/upload", form(fields, "XyZ42"),
                   {{"Content-Type", content_type}});
}

class file_server_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { stack_ = std::make_unique<running_devstack>(false); }
  static void TearDownTestSuite() { stack_.reset(); }
  static unsigned short port() { return stack_->file_port(); }
  static inline std::unique_ptr<running_devstack> stack_;
};

TEST_F(file_server_test, upload_round_trip_keeps_bytes_and_media_type) {
  std::string bytes("\x89PNG\r\n\x1a\n\0binary\r\n--XyZ4 not a boundary", 36);
  // Also the bare media type without a boundary, as some clients send it.
  for (const auto& content_type :
       {std::string("multipart/form-data; boundary=XyZ42"), std::string("multipart/form-data")}) {
    auto reply =
        upload(port(),
               {{"userId", "u1001", std::nullopt, ""}, {"file", bytes, "photo 1.png", "image/png"}},
               content_type);
    auto body = reply.envelope();
    ASSERT_EQ(body["success"], true) << reply.body;
    auto url = body["url"].get<std::string>();
    auto prefix = "http://127.0.0.1:" + std::to_string(port());
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    auto served = http_call(port(), http::verb::get, url.substr(prefix.size()));
    EXPECT_EQ(served.status, 200u);
    EXPECT_EQ(served.body, bytes);
    EXPECT_EQ(served.headers["content-type"], "image/png");
    EXPECT_EQ(served.headers["x-content-type-options"], "nosniff");
  }
}

TEST_F(file_server_test, active_content_is_served_as_a_sandboxed_download) {
  auto body = upload(port(), {{"userId", "u1", std::nullopt, ""},
                              {"file", "<script>alert(1)</script>", "x.html", "text/html"}})
                  .envelope();
  auto url = body["url"].get<std::string>();
  auto served = http_call(port(), http::verb::get, url.substr(url.find("/file/")));
  EXPECT_TRUE(served.headers["content-disposition"].starts_with("attachment"));
  EXPECT_NE(served.headers["content-security-policy"].find("sandbox"), std::string::npos);
}

TEST_F(file_server_test, rejected_uploads_say_why) {
  struct rejected {
    std::vector<form_field> fields;
    std::string content_type;
  };
  const std::vector<rejected> cases{
      {{{"userId", "u1", std::nullopt, ""}}, "multipart/form-data; boundary=XyZ42"},
      {{{"file", "abc", "a.txt", "text/plain"}}, "multipart/form-data; boundary=XyZ42"},
      {{{"file", "abc", "a.txt", "text/plain"}}, "multipart/form-data; boundary=Other"},
  };
  for (const auto& [fields, content_type] : cases) {
    auto body = upload(port(), fields, content_type).envelope();
    EXPECT_EQ(body["success"], false);
    EXPECT_FALSE(body["message"].get<std::string>().empty());
  }
  auto garbage = http_call(port(), http::verb::post, "/file/upload", "plain text",
                           {{"Content-Type", "text/plain"}});
  EXPECT_EQ(garbage.envelope()["success"], false);
}

TEST_F(file_server_test, files_over_the_cap_are_refused) {
  std::string big(max_upload_bytes + 1, 'a');
  auto body = upload(port(), {{"userId", "u1", std::nullopt, ""},
                              {"file", big, "big.bin", "application/octet-stream"}})
                  .envelope();
  EXPECT_EQ(body["success"], false);
  EXPECT_NE(body["message"].get<std::string>().find("20 MiB"), std::string::npos);
}

TEST_F(file_server_test, names_cannot_leave_the_upload_directory) {
  for (const auto& target : {"/file/..%2F..%2Fdevstack.sqlite", "/file/../devstack.sqlite",
                             "/file/0123456789abcdef0123456789abcdef", "/file/%2e%2e"}) {
    EXPECT_EQ(http_call(port(), http::verb::get, target).status, 404u) << target;
  }
}

TEST_F(file_server_test, placeholder_images) {
  auto image = http_call(port(), http::verb::get, "/placeholder/60x60");
  EXPECT_EQ(image.status, 200u);
  EXPECT_EQ(image.headers["content-type"], "image/svg+xml");
  EXPECT_NE(image.body.find("width=\"60\""), std::string::npos);
  for (const auto& bad : {"/placeholder/0x60", "/placeholder/60", "/placeholder/99999x1",
                          "/placeholder/axb", "/placeholder/60x60x60"}) {
    EXPECT_EQ(http_call(port(), http::verb::get, bad).status, 400u) << bad;
  }
}

}  // namespace
}  // namespace velmora::devstack::testing
