// login_api against a recording loopback server standing in for the business server.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "command_runner.hpp"
#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

// The password is a text that occurs nowhere else in the exchange, so finding it in a log line
// means a leak.
const network::LoginRequest credentials{"86", "13800000000", "s3cret-pass"};

// raw_response holds the whole answer as sent on the wire, status line included, so a case can
// also give a broken one.
struct login_case {
  std::string label;
  std::string raw_response;
  std::function<void(const nlohmann::ordered_json&)> check;
};

class login_api_reply : public ::testing::TestWithParam<login_case> {};

TEST_P(login_api_reply, replies_as_expected) {
  // The responder runs on the server's thread and captures its own copy of the text.
  const std::string raw = GetParam().raw_response;
  loopback_server server([raw](const recorded_request&) { return raw; });
  // The base URL is passed without a closing slash, because login puts "/user/login" behind it.
  const command_run run = run_login(server.url(""), credentials);
  GetParam().check(run.reply());
}

INSTANTIATE_TEST_SUITE_P(
    cases, login_api_reply,
    ::testing::Values(
        login_case{
            "signed_in_with_a_cookie",
            http_response(200, "OK", {{"Set-Cookie", "rong_auth_cookie=abc; Path=/"}},
                          R"({"message":"ok","result":{"token":"T","id":"u1","x":1},"code":200})"),
            [](const nlohmann::ordered_json& reply) {
              EXPECT_EQ(reply["success"], true);
              // The unknown member "x" is dropped, and the members come in the order code, result,
              // message whatever order the server used. Comparing the dumped text checks that
              // order too.
              EXPECT_EQ(reply["data"].dump(),
                        R"({"code":200,"result":{"id":"u1","token":"T"},"message":"ok"})");
              // The page gets the cookie line whole, with its value and attributes; masking
              // applies to the log only.
              EXPECT_EQ(reply["cookies"], nlohmann::ordered_json({"rong_auth_cookie=abc; Path=/"}));
              EXPECT_TRUE(reply["headers"].is_null());
              // This is the message of the reply itself, which stays null although the server's
              // own message "ok" is present inside data.
              EXPECT_TRUE(reply["message"].is_null());
            }},
        login_case{"refused_without_result",
                   json_response(R"({"code":401,"message":"wrong password"})"),
                   [](const nlohmann::ordered_json& reply) {
                     // Success means that the answer was received and parsed. The refusal is found
                     // in data.code, here 401 under an HTTP status of 200.
                     EXPECT_EQ(reply["success"], true);
                     EXPECT_EQ(reply["data"].dump(),
                               R"({"code":401,"result":null,"message":"wrong password"})");
                     // No Set-Cookie header gives null and not an empty list.
                     EXPECT_TRUE(reply["cookies"].is_null());
                   }},
        login_case{"numeric_id_does_not_parse",
                   json_response(R"({"code":200,"result":{"id":7,"token":"T"}})"),
                   [](const nlohmann::ordered_json& reply) {
                     // One member of the wrong type fails the whole answer: data is null, and the
                     // details carry the reason followed by the body as received.
                     EXPECT_EQ(reply["success"], false);
                     EXPECT_EQ(reply["error"], "响应解析失败");
                     EXPECT_EQ(reply["details"],
                               "解析错误: invalid type: integer `7`, expected a string, 响应体: "
                               R"({"code":200,"result":{"id":7,"token":"T"}})");
                     EXPECT_TRUE(reply["data"].is_null());
                   }},
        login_case{"code_as_text_does_not_parse", json_response(R"({"code":"200"})"),
                   [](const nlohmann::ordered_json& reply) {
                     EXPECT_EQ(reply["error"], "响应解析失败");
                     EXPECT_TRUE(reply["details"].get<std::string>().starts_with(
                         "解析错误: invalid type: string \"200\", expected i32, 响应体: "));
                   }},
        login_case{"html_error_page_keeps_its_cookies",
                   http_response(502, "Bad Gateway",
                                 {{"Content-Type", "text/html"}, {"Set-Cookie", "lb=7"}},
                                 "<html>bad gateway</html>"),
                   [](const nlohmann::ordered_json& reply) {
                     // The 502 status is not what gets reported: the body is parsed all the same,
                     // and the HTML fails there.
                     EXPECT_EQ(reply["success"], false);
                     EXPECT_EQ(reply["error"], "响应解析失败");
                     // Only the end is compared, which leaves the wording of the parse error open.
                     EXPECT_TRUE(reply["details"].get<std::string>().ends_with(
                         ", 响应体: <html>bad gateway</html>"));
                     EXPECT_EQ(reply["cookies"], nlohmann::ordered_json({"lb=7"}));
                   }},
        login_case{"body_cut_short_keeps_its_cookies",
                   "HTTP/1.1 200 OK\r\nSet-Cookie: lb=7\r\nContent-Length: 50\r\n\r\n{\"co",
                   [](const nlohmann::ordered_json& reply) {
                     // The header promises 50 bytes but four arrive before the connection closes.
                     // The headers were complete by then, so the cookie is kept although the body
                     // could not be read.
                     EXPECT_EQ(reply["success"], false);
                     EXPECT_EQ(reply["error"], "读取响应失败");
                     EXPECT_EQ(reply["cookies"], nlohmann::ordered_json({"lb=7"}));
                   }}),
    [](const auto& test_case) { return test_case.param.label; });

TEST(login_api, posts_exactly_the_three_members_with_the_fixed_headers) {
  loopback_server server([](const recorded_request&) { return json_response(R"({"code":200})"); });
  // The outcome is not looked at; the test is about the request the server recorded.
  run_login(server.url(""), credentials);
  const auto requests = server.requests();
  // ASSERT, because front() on an empty list is undefined.
  ASSERT_EQ(requests.size(), 1u);
  const recorded_request& request = requests.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/user/login");
  // The exact text fixes the order of the members and rules out extra ones.
  EXPECT_EQ(request.body, R"({"region":"86","phone":"13800000000","password":"s3cret-pass"})");
  // Comparing with a list of one value also fails if the header is sent twice.
  EXPECT_EQ(request.header_values("content-type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(request.header_values("accept"), std::vector<std::string>{"*"});
  // Headers the HTTP client adds by itself, such as Host, are passed over. The four names are
  // compared with their letter case as sent, and their order must hold.
  std::vector<std::string> order;
  for (const auto& [name, value] : request.headers) {
    if (name == "Content-Type" || name == "User-Agent" || name == "Accept" || name == "Referer") {
      order.push_back(name);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Content-Type", "User-Agent", "Accept", "Referer"}));
}

TEST(login_api, logs_every_step_and_never_the_password_or_token) {
  loopback_server server([](const recorded_request&) {
    return http_response(200, "OK", {{"Set-Cookie", "rong_auth_cookie=abc"}},
                         R"({"code":200,"result":{"id":"u1","token":"im-token-1"}})");
  });
  const command_run run = run_login(server.url(""), credentials);
  ASSERT_EQ(run.log_lines.size(), 6u);
  EXPECT_EQ(
      run.log_lines[0],
      R"(开始登录请求，参数: LoginRequest { region: "86", phone: "13800000000", password: "***" })");
  EXPECT_EQ(run.log_lines[1], "请求成功，状态码: 200 OK");
  EXPECT_TRUE(run.log_lines[2].starts_with("响应头: {"));
  EXPECT_EQ(run.log_lines[3], R"(提取的 Cookie: ["rong_auth_cookie=***"])");
  // Only the token changes; the compact form of the body stays as the server sent it.
  EXPECT_EQ(run.log_lines[4], R"(响应体: {"code":200,"result":{"id":"u1","token":"***"}})");
  // The server sent no message, which shows as None.
  EXPECT_EQ(
      run.log_lines[5],
      R"(解析成功: LoginResponse { code: 200, result: Some(LoginResult { id: "u1", token: "***" }), message: None })");
  for (const std::string& line : run.log_lines) {
    EXPECT_EQ(line.find("s3cret-pass"), std::string::npos) << line;
    EXPECT_EQ(line.find("im-token-1"), std::string::npos) << line;
    // This is the cookie's value, which must not appear in any line.
    EXPECT_EQ(line.find("abc"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace velmora::testing
