/*
 * Checks how a request's method, path, token and offset text become a staging action or an error
 * text. The bare prefix with POST creates a staged file; the prefix plus a handle appends with
 * POST and discards with DELETE. The second argument is the shell's own token, which the request's
 * must match.
 */
#include "shell/upload_route.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::shell {
namespace {

constexpr std::string_view token = "0123456789abcdef0123456789abcdef";
const std::string handle(32, 'a');
// Globals in one file are initialized in order of declaration, so handle has to stay above this
// line.
const std::string handle_path = std::string(upload_path_prefix) + handle;

TEST(upload_route, reads_the_three_staging_requests) {
  const auto created = parse_upload_route({"POST", upload_path_prefix, token, ""}, token);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->kind, upload_route::action::create);

  // The offset arrives as decimal text and comes out as a number, here 8 MiB.
  const auto piece = parse_upload_route({"POST", handle_path, token, "8388608"}, token);
  ASSERT_TRUE(piece) << piece.error();
  EXPECT_EQ(piece->kind, upload_route::action::append);
  EXPECT_EQ(piece->handle, handle);
  EXPECT_EQ(piece->offset, 8388608u);

  const auto discarded = parse_upload_route({"DELETE", handle_path, token, ""}, token);
  ASSERT_TRUE(discarded) << discarded.error();
  EXPECT_EQ(discarded->kind, upload_route::action::discard);
}

TEST(upload_route, refuses_what_bridge_js_would_not_send) {
  // The prefix, token and offset are all good in the row using this, which leaves the handle's
  // form as the reason for refusal.
  const std::string traversal = std::string(upload_path_prefix) + "../../etc/passwd";
  // Rows keep the rest of the request valid so that the text shows which check refused it: PUT
  // comes with a good handle and offset 0, and "1x" shows that characters after a number are not
  // ignored.
  const std::vector<std::pair<upload_request_head, std::string>> refused{
      {{"POST", upload_path_prefix, "", ""},
       "staging is only accepted from the application's own pages"},
      {{"POST", upload_path_prefix, "0123", ""},
       "staging is only accepted from the application's own pages"},
      {{"GET", upload_path_prefix, token, ""}, "a new staged file is made with POST"},
      {{"POST", traversal, token, "0"}, "malformed upload handle"},
      {{"PUT", handle_path, token, "0"}, "a piece is sent with POST"},
      {{"POST", handle_path, token, ""}, "a piece needs its offset in X-Velmora-Offset"},
      {{"POST", handle_path, token, "-1"}, "a piece needs its offset in X-Velmora-Offset"},
      {{"POST", handle_path, token, "1x"}, "a piece needs its offset in X-Velmora-Offset"},
  };
  for (const auto& [head, reason] : refused) {
    const auto route = parse_upload_route(head, token);
    // Must stop the test here, since reading error() from a route that succeeded is undefined.
    ASSERT_FALSE(route) << head.method << " " << head.path;
    EXPECT_EQ(route.error(), reason);
  }
  // Without a token of its own (no bridge yet) the shell takes no files at all.
  EXPECT_FALSE(parse_upload_route({"POST", upload_path_prefix, "", ""}, ""));
}

}  // namespace
}  // namespace velmora::shell
