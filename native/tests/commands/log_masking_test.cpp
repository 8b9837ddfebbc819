// Secrets in log lines: passwords, tokens at any depth, cookie values; names stay readable.
#include <gtest/gtest.h>

#include <string>

#include "command_runner.hpp"
#include "loopback_server.hpp"
#include "network/log_format.hpp"

namespace velmora::testing {
namespace {

using network::json_value;

// The function pointer lets one table drive both maskers, which take a string_view and return the
// masked text.
struct mask_case {
  std::string label;
  std::string (*mask)(std::string_view);
  std::string input;
  std::string expected;
};

class cookie_masking : public ::testing::TestWithParam<mask_case> {};

TEST_P(cookie_masking, keeps_names_and_hides_values) {
  EXPECT_EQ(GetParam().mask(GetParam().input), GetParam().expected);
}

// The pairs are split and joined again, so "b=2;c=3" gains a space after the semicolon. A pair is
// cut at its first equals sign: "a=x=y" becomes "a=***". Text without a name is hidden whole,
// since it may be the secret itself. In a Set-Cookie line only the first pair is masked and the
// attributes stay. The labels become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    cases, cookie_masking,
    ::testing::Values(
        mask_case{"one_pair", &network::mask_cookie_pairs, "sid=abc", "sid=***"},
        mask_case{"several_pairs", &network::mask_cookie_pairs, "a=1; b=2;c=3",
                  "a=***; b=***; c=***"},
        mask_case{"value_holding_equals", &network::mask_cookie_pairs, "a=x=y", "a=***"},
        mask_case{"value_without_name", &network::mask_cookie_pairs, "secretonly", "***"},
        mask_case{"empty", &network::mask_cookie_pairs, "", ""},
        mask_case{"set_cookie_keeps_attributes", &network::mask_set_cookie,
                  "rong_auth_cookie=abc; Path=/; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly",
                  "rong_auth_cookie=***; Path=/; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly"},
        mask_case{"set_cookie_without_attributes", &network::mask_set_cookie, "a=1", "a=***"}),
    [](const auto& test_case) { return test_case.param.label; });

TEST(log_masking, header_values_are_masked_by_name_in_any_letter_case) {
  // The header name picks the way of masking: Cookie hides the value of each pair, while
  // Set-Cookie leaves the attributes readable.
  EXPECT_EQ(network::mask_header_value("COOKIE", "a=1; b=2"), "a=***; b=***");
  EXPECT_EQ(network::mask_header_value("Set-Cookie", "a=1; Path=/"), "a=***; Path=/");
  EXPECT_EQ(network::mask_header_value("X-Token", "kept"), "kept");
}

TEST(log_masking, password_and_token_members_are_masked_at_any_depth) {
  // The masked value may be of another type than text: the object under "token" and the number 1
  // under "password" both become "***". Member names match by exact letter case, so "Token" is
  // kept.
  const json_value value = json_value::parse(
      R"({"password":"p","list":[{"token":{"inner":"t"}},{"Token":"kept"}],"user":{"a":{"password":1}}})");
  // Members come out sorted by name, so "list" stands before "password" although the input has
  // them the other way round.
  EXPECT_EQ(
      network::debug_form(network::mask_secrets(value)),
      R"({"list": [{"token": "***"}, {"Token": "kept"}], "password": "***", "user": {"a": {"password": "***"}}})");
}

TEST(log_masking, temporary_tokens_are_masked_as_members_and_in_query_strings) {
  // The token appears twice, once as a member and once inside a URL. The member qrCodeUrl has no
  // secret name, so its text is kept and only the query value in it is hidden.
  const json_value reply = json_value::parse(
      R"({"result":{"tempToken":"t1","qrCodeUrl":"http://h/user/qrcode/image?tempToken=t1&size=2"}})");
  EXPECT_EQ(network::debug_form(network::mask_secrets(reply)),
            R"({"result": {"qrCodeUrl": "http://h/user/qrcode/image?tempToken=***&size=2", )"
            R"("tempToken": "***"}})");

  struct query_case {
    std::string input;
    std::string expected;
  };
  // A masked value ends at the next "&" or "#", so the fragment "#f" survives. The parameter name
  // must match whole and in letter case, which leaves mytoken and Token alone. Without a question
  // mark the text is no query and stays as it is.
  for (const query_case& c : {
           query_case{"http://h/check?tempToken=abc", "http://h/check?tempToken=***"},
           query_case{"http://h/x?a=1&token=abc#f", "http://h/x?a=1&token=***#f"},
           query_case{"http://h/x?mytoken=abc&Token=abc", "http://h/x?mytoken=abc&Token=abc"},
           query_case{"tempToken=abc outside a query", "tempToken=abc outside a query"},
       }) {
    EXPECT_EQ(network::mask_token_query_values(c.input), c.expected) << c.input;
  }
}

TEST(log_masking, rendering_and_masking_stop_at_the_depth_bound) {
  json_value deep = "bottom";
  // Each round wraps the value in one more array, so "bottom" ends up 100000 levels down.
  // Following it all the way by recursion could exhaust the stack.
  for (int level = 0; level < 100000; ++level) deep = json_value::array({std::move(deep)});
  const std::string rendered = network::debug_form(network::mask_secrets(deep));
  // The mask shows where the output was cut, and the innermost text must not get past that point.
  EXPECT_NE(rendered.find("***"), std::string::npos);
  EXPECT_EQ(rendered.find("bottom"), std::string::npos);
}

// Each secret enters by its own route: response cookie, response body, request header, cookie
// list, request data and nested request data. As all six texts differ, a failure points to the
// route that leaks.
TEST(log_masking, a_full_call_logs_no_secret_in_the_clear) {
  loopback_server server([](const recorded_request&) {
    return http_response(200, "OK", {{"Set-Cookie", "sid=server-secret; Path=/"}},
                         R"({"result":{"token":"body-token","name":"n"}})");
  });
  const command_run run = run_api_request(
      {{"url", server.url()},
       {"method", "post"},
       {"headers", {{"cookie", "pagecookie=header-secret"}}},
       {"cookies", {"listcookie=list-secret"}},
       {"params", nlohmann::json::object()},
       {"data", {{"password", "data-password"}, {"nested", {{"token", "data-token"}}}}}});
  ASSERT_TRUE(run.outcome.is_resolved);
  for (const std::string_view secret : {"server-secret", "body-token", "header-secret",
                                        "list-secret", "data-password", "data-token"}) {
    for (const std::string& line : run.log_lines) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  // The search for secrets would also pass on an empty log. These checks show that the lines were
  // written, with the names readable and the values masked.
  EXPECT_NE(run.log_line("开始通用 API 请求").find(R"("cookie": "pagecookie=***")"),
            std::string::npos);
  EXPECT_NE(run.log_line("响应头: ").find(R"("set-cookie": "sid=***; Path=/")"), std::string::npos);
  EXPECT_EQ(run.log_line("提取的 Cookie: "), R"(提取的 Cookie: ["sid=***; Path=/"])");
  // The page itself still gets the real values.
  EXPECT_EQ(run.reply()["data"]["result"]["token"], "body-token");
}

TEST(log_masking, a_body_with_line_breaks_stays_on_one_log_line) {
  loopback_server server([](const recorded_request&) {
    // After the line break the body imitates the log's own success line, which would look genuine
    // if the break were written as it is.
    return http_response(200, "OK", {}, "line one\n请求成功，状态码: 999 forged");
  });
  const command_run run = run_api_request({{"url", server.url()},
                                           {"method", "get"},
                                           {"headers", nlohmann::json::object()},
                                           {"params", nlohmann::json::object()},
                                           {"data", nullptr}});
  EXPECT_EQ(run.log_line("响应体: "), "响应体: line one\\n请求成功，状态码: 999 forged");
  // The genuine status line has 200, so the 9 in the search text leaves only the forged line to be
  // found. The empty result says that no such line exists.
  EXPECT_EQ(run.log_line("请求成功，状态码: 9"), "");
}

}  // namespace
}  // namespace velmora::testing
