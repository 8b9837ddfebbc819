/*
 * Exercises uploads, downloads and placeholder images over HTTP against a running devstack.
 * Multipart bodies are built by hand and posted with a session cookie that comes from the business
 * server, then the JSON reply or the file behind the returned URL is checked. The fixture's tests
 * share one stack and one cookie, so files uploaded by one test are still there for the next. The
 * limits test starts stacks of its own, because it needs small caps and counts the stored files
 * exactly.
 */
#include "files/file_server.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <regex>
#include <set>

#include "test_support.hpp"

namespace velmora::devstack::testing {
namespace {

// One part of a multipart body. Without a filename it is a plain field, and an empty media_type
// leaves out the part's Content-Type line.
struct form_field {
  std::string name;
  std::string value;
  std::optional<std::string> filename;
  std::string media_type;
};

// Each part opens with two dashes and the boundary, and the body ends with the boundary between
// two pairs of dashes: for XyZ42 the parts start with --XyZ42 and the last line is --XyZ42--.
// Names and values go in unescaped, so a quote in a name or a full delimiter in a value would
// change the structure.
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

// The business server's session cookie of a demo account, which uploads need.
std::string session_cookie(const running_devstack& stack, const std::string& email) {
  business_client client(stack.business_port());
  client.login_email(email, std::string(demo_password_text));
  return "rong_auth_cookie=" + client.cookie();
}

// The body is built with the boundary XyZ42 whatever content_type says, which lets a test announce
// a different boundary or none. An empty cookie sends no Cookie header at all.
http_reply upload_as(unsigned short port, const std::string& cookie,
                     const std::vector<form_field>& fields,
                     const std::string& content_type = "multipart/form-data; boundary=XyZ42") {
  std::map<std::string, std::string> headers{{"Content-Type", content_type}};
  if (!cookie.empty()) headers["Cookie"] = cookie;
  return http_call(port, http::verb::post, "/file/upload", form(fields, "XyZ42"), headers);
}

// Files in the upload directory, temporary ones included.
std::size_t stored_files(const running_devstack& stack) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(stack.data_dir() / "uploads")) {
    ++count;
  }
  return count;
}

// The stack and the cookie are static, so they are made once for the suite and outlive each test.
// The cookie belongs to u1002, which the ownership test relies on.
class file_server_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stack_ = std::make_unique<running_devstack>();
    cookie_ = session_cookie(*stack_, "zihang@velmora.example");
  }
  static void TearDownTestSuite() { stack_.reset(); }
  static unsigned short port() { return stack_->file_port(); }
  static http_reply upload(
      unsigned short port, const std::vector<form_field>& fields,
      const std::string& content_type = "multipart/form-data; boundary=XyZ42") {
    return upload_as(port, cookie_, fields, content_type);
  }
  static inline std::unique_ptr<running_devstack> stack_;
  static inline std::string cookie_;
};

TEST_F(file_server_test, upload_round_trip_keeps_bytes_and_media_type) {
  // The explicit length keeps the bytes behind the embedded NUL, where a plain C string would end.
  // The line starting with --XyZ4 is one character short of the real delimiter, so a parser that
  // accepts a partial match would cut the file there.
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
    // The reply holds an absolute URL; the prefix is checked first and then cut off, since
    // http_call takes only the path.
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
  // Shown inline, the page's script would run in the file server's own origin. The attachment
  // disposition has the browser save the file, and the sandbox policy restricts it if it is
  // rendered all the same.
  EXPECT_TRUE(served.headers["content-disposition"].starts_with("attachment"));
  EXPECT_NE(served.headers["content-security-policy"].find("sandbox"), std::string::npos);
}

TEST_F(file_server_test, rejected_uploads_say_why) {
  struct rejected {
    std::vector<form_field> fields;
    std::string content_type;
  };
  // The first case has no file part. The second announces the boundary Other over a body divided
  // by XyZ42, so no delimiter in it matches. Both carry a valid cookie, which rules out the
  // session as the reason.
  const std::vector<rejected> cases{
      {{{"userId", "u1", std::nullopt, ""}}, "multipart/form-data; boundary=XyZ42"},
      {{{"file", "abc", "a.txt", "text/plain"}}, "multipart/form-data; boundary=Other"},
  };
  for (const auto& [fields, content_type] : cases) {
    auto body = upload(port(), fields, content_type).envelope();
    EXPECT_EQ(body["success"], false);
    EXPECT_FALSE(body["message"].get<std::string>().empty());
  }
  // Sent without a cookie too, so only the failure is checked and not its reason.
  auto garbage = http_call(port(), http::verb::post, "/file/upload", "plain text",
                           {{"Content-Type", "text/plain"}});
  EXPECT_EQ(garbage.envelope()["success"], false);
}

TEST_F(file_server_test, uploads_need_a_session_and_belong_to_its_user) {
  const std::vector<form_field> fields{{"userId", "u1001", std::nullopt, ""},
                                       {"file", "abc", "a.txt", "text/plain"}};
  // A missing cookie and an unknown session value must be refused alike, with a message that asks
  // the user to sign in.
  for (const auto& cookie : {std::string(), std::string("rong_auth_cookie=forged")}) {
    auto refused = upload_as(port(), cookie, fields).envelope();
    EXPECT_EQ(refused["success"], false) << cookie;
    EXPECT_NE(refused["message"].get<std::string>().find("sign in"), std::string::npos);
  }
  // The sent userId names someone else: the session's user is recorded.
  auto url = upload(port(), fields).envelope()["url"].get<std::string>();
  // Skips the 6 characters of /file/ and takes the 32 that form the id, which is also the key of
  // the upload record.
  auto id = url.substr(url.find("/file/") + 6, 32);
  std::string owner;
  // The record is read on the service's own thread. The value is used right after the call, so the
  // lambda must have run by the time it returns.
  stack_->on_service_thread(
      [&](devstack& services) { owner = services.database().uploads.find(id)->user_id; });
  EXPECT_EQ(owner, "u1002");
  // Downloads need no session; the id is 128 random bits.
  EXPECT_EQ(http_call(port(), http::verb::get, url.substr(url.find("/file/"))).body, "abc");
}

TEST_F(file_server_test, files_over_the_cap_are_refused) {
  // One byte past the default cap. The expected message spells the cap out, so a new default needs
  // a new text below.
  std::string big(upload_limits{}.max_file_bytes + 1, 'a');
  auto body = upload(port(), {{"userId", "u1", std::nullopt, ""},
                              {"file", big, "big.bin", "application/octet-stream"}})
                  .envelope();
  EXPECT_EQ(body["success"], false);
  EXPECT_NE(body["message"].get<std::string>().find("20 MiB"), std::string::npos);
}

TEST_F(file_server_test, names_cannot_leave_the_upload_directory) {
  // Encoded slashes, plain dot segments, a well-formed id that belongs to no upload and encoded
  // dots all get the same status.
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
  // A zero width, a missing height, an oversized width, letters and a third dimension are bad
  // requests, not missing pages.
  for (const auto& bad : {"/placeholder/0x60", "/placeholder/60", "/placeholder/99999x1",
                          "/placeholder/axb", "/placeholder/60x60x60"}) {
    EXPECT_EQ(http_call(port(), http::verb::get, bad).status, 400u) << bad;
  }
}

// The gallery tells its six pictures apart by their colours; a thumbnail and its full-size
// picture share them.
TEST_F(file_server_test, placeholder_scenes_differ_by_pick_and_keep_it_across_sizes) {
  auto colours_of = [this](const std::string& target) {
    auto image = http_call(port(), http::verb::get, target);
    EXPECT_EQ(image.status, 200u) << target;
    EXPECT_EQ(image.headers["content-type"], "image/svg+xml");
    static const std::regex colour("#[0-9a-f]{6}");
    std::string colours;
    // Joins the colours in order of appearance, so equal strings mean the same colours in the same
    // places while the differing sizes are ignored. Only lower-case hex digits match.
    for (std::sregex_iterator it(image.body.begin(), image.body.end(), colour), end; it != end; ++it) {
      colours += it->str();
    }
    return colours;
  };
  std::set<std::string> seen;
  for (int pick = 1; pick <= 6; ++pick) {
    auto query = "?random=" + std::to_string(pick);
    auto thumbnail = colours_of("/placeholder/300x200" + query);
    EXPECT_EQ(thumbnail, colours_of("/placeholder/1200x800" + query)) << pick;
    seen.insert(thumbnail);
  }
  // Equal strings collapse in the set, so 6 entries mean six distinct pictures. Images without any
  // colour would all give the empty string and fail here.
  EXPECT_EQ(seen.size(), 6u);
  // The picks 0 and 1001 are out of range, abc and the empty value are no numbers, and the last
  // case shows that a valid pick does not excuse a bad size.
  for (const auto& bad : {"/placeholder/300x200?random=0", "/placeholder/300x200?random=1001",
                          "/placeholder/300x200?random=abc", "/placeholder/300x200?random=",
                          "/placeholder/0x200?random=1"}) {
    EXPECT_EQ(http_call(port(), http::verb::get, bad).status, 400u) << bad;
  }
}

// A chunked upload has no length to check up front: it is refused while it streams.
std::string chunked_upload(const std::string& cookie, const std::string& file_bytes) {
  auto body = form({{"file", file_bytes, "big.bin", "application/octet-stream"}}, "XyZ42");
  std::string request =
      "POST /file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
      "\r\nContent-Type: multipart/form-data; boundary=XyZ42\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each chunk is its size in hex, a line break, the data and a line break; a full piece of 8192
  // bytes is announced as 2000. The 60 KiB file used below makes seven full pieces and a shorter
  // one. The zero-sized chunk at the end closes the body.
  for (std::size_t at = 0; at < body.size(); at += 8192) {
    auto piece = body.substr(at, 8192);
    std::array<char, 16> size{};
    std::snprintf(size.data(), size.size(), "%zx", piece.size());
    request += std::string(size.data()) + "\r\n" + piece + "\r\n";
  }
  return request + "0\r\n\r\n";
}

TEST(file_server_limits, quota_and_free_space_refuse_cleanly_and_leave_no_partial_file) {
  running_devstack stack(stack_settings{true, upload_limits{1024 * 1024, 100 * 1024, 0}, {}});
  auto cookie = session_cookie(stack, "zihang@velmora.example");
  // With a quota of 100 KiB the first 60 KiB file fits and a second would bring the user to 120
  // KiB.
  std::string part(60 * 1024, 'q');
  const std::vector<form_field> fields{{"file", part, "a.bin", "application/octet-stream"}};
  EXPECT_EQ(upload_as(stack.file_port(), cookie, fields).envelope()["success"], true);
  auto over_quota = upload_as(stack.file_port(), cookie, fields).envelope();
  EXPECT_EQ(over_quota["success"], false);
  EXPECT_NE(over_quota["message"].get<std::string>().find("quota"), std::string::npos);
  // Without a length the refusal comes mid-stream; the partial file goes with it.
  auto streamed = raw_exchange(stack.file_port(), chunked_upload(cookie, part));
  EXPECT_NE(streamed.find("quota"), std::string::npos) << streamed.substr(0, 300);
  // Another user has a quota of their own.
  auto other = session_cookie(stack, "jiayi@velmora.example");
  EXPECT_EQ(upload_as(stack.file_port(), other, fields).envelope()["success"], true);
  // One file for each of the two users; neither the refused upload nor the streamed one left
  // anything behind.
  EXPECT_EQ(stored_files(stack), 2u);

  // No disk can have this much space free, so the check refuses on whatever machine the test runs.
  running_devstack full_disk(stack_settings{
      true, upload_limits{1024 * 1024, 100 * 1024, std::numeric_limits<std::uint64_t>::max()}, {}});
  auto refused =
      upload_as(full_disk.file_port(), session_cookie(full_disk, "zihang@velmora.example"), fields)
          .envelope();
  EXPECT_EQ(refused["success"], false);
  EXPECT_NE(refused["message"].get<std::string>().find("disk space"), std::string::npos);
  EXPECT_EQ(stored_files(full_disk), 0u);
}

}  // namespace
}  // namespace velmora::devstack::testing
