// Bytes that could add a header line or a request, and schemes or redirects that could leave
// http and https, end as sending failures before anything unsafe reaches a server.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>

#include "command_runner.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "loopback_server.hpp"
#include "network/command_steps.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// A GET without headers, params or body: the request whose answer a test is about.
json plain_get(const std::string& url) {
  // Each inner list is a pair starting with a string, so nlohmann builds an object here rather
  // than an array of arrays. The nullptr becomes an explicit JSON null: the data key is present
  // but holds nothing.
  return {{"url", url},
          {"method", "get"},
          {"headers", json::object()},
          {"params", json::object()},
          {"data", nullptr}};
}

// One way to spoil a request. The test builds a request in good form, and spoil changes it in
// place, so whatever then fails can be put down to that one change.
struct unsafe_case {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold just
  // ASCII letters, digits and underscores.
  std::string label;
  std::function<void(json& request)> spoil;
};

class unsafe_request : public ::testing::TestWithParam<unsafe_case> {};

// Runs once per case. The server would answer a request with 200-style JSON, so a failure reply
// can come only from the sending side, and the empty request list at the end shows that the
// refusal happened before a request arrived.
TEST_P(unsafe_request, fails_as_a_sending_failure_and_sends_nothing) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  json request = {{"url", server.url("/x")},
                  {"method", "post"},
                  {"headers", json::object()},
                  {"params", json::object()},
                  {"data", {{"k", 1}}}};
  GetParam().spoil(request);
  const command_run run = run_api_request(request);
  // A request that cannot be sent still resolves the command; the failure is told inside the reply
  // through success, error and details. A rejected command would have no such reply to look at,
  // hence the ASSERT.
  ASSERT_TRUE(run.outcome.is_resolved) << run.outcome.payload;
  const auto reply = run.reply();
  EXPECT_EQ(reply["success"], false);
  EXPECT_EQ(reply["error"], "网络请求失败");
  EXPECT_TRUE(reply["details"].get<std::string>().starts_with("网络错误: ")) << reply["details"];
  EXPECT_TRUE(server.requests().empty());
}

// The NUL case reads as three bytes: the octal escape takes at most three digits, so "1\0002" is
// '1', NUL, '2'. The length 3 is passed because building the string from the bare literal would
// stop at the NUL and leave a harmless "1".
INSTANTIATE_TEST_SUITE_P(
    cases, unsafe_request,
    ::testing::Values(
        unsafe_case{"crlf_in_header_value",
                    [](json& r) { r["headers"]["X-A"] = "1\r\nX-Injected: 2"; }},
        unsafe_case{"lf_in_header_value",
                    [](json& r) { r["headers"]["X-A"] = "1\nX-Injected: 2"; }},
        unsafe_case{"nul_in_header_value",
                    [](json& r) { r["headers"]["X-A"] = std::string("1\0002", 3); }},
        unsafe_case{"other_control_byte_in_header_value",
                    [](json& r) {
                      // The literal is split because a hex escape takes every hex digit that
                      // follows: "\x01b" would be the single byte 0x1B instead of 0x01 and then
                      // 'b'.
                      r["headers"]["X-A"] =
                          "a\x01"
                          "b";
                    }},
        unsafe_case{"colon_in_header_name", [](json& r) { r["headers"]["X-A: 1\r\nX-B"] = "2"; }},
        unsafe_case{"space_in_header_name", [](json& r) { r["headers"]["X A"] = "2"; }},
        unsafe_case{"empty_header_name", [](json& r) { r["headers"][""] = "2"; }},
        unsafe_case{"crlf_in_cookie",
                    [](json& r) { r["cookies"] = {"a=1\r\n\r\nGET /smuggled HTTP/1.1"}; }},
        unsafe_case{"crlf_in_url",
                    [](json& r) { r["url"] = r["url"].get<std::string>() + "\r\nX-Injected: 1"; }},
        unsafe_case{"tab_in_url", [](json& r) { r["url"] = r["url"].get<std::string>() + "\tx"; }},
        unsafe_case{"relative_url", [](json& r) { r["url"] = "/user/login"; }},
        unsafe_case{"file_scheme", [](json& r) { r["url"] = "file:///etc/hostname"; }},
        unsafe_case{"ftp_scheme", [](json& r) { r["url"] = "ftp://127.0.0.1/"; }}),
    [](const auto& test_case) { return test_case.param.label; });

// The first hop is plain http and succeeds, so the failure checked here comes from the Location
// target. Were it followed, the content of a local file could end up in the reply.
TEST(safe_forms, a_redirect_to_another_scheme_is_not_followed) {
  loopback_server server([](const recorded_request&) {
    return http_response(302, "Found", {{"Location", "file:///etc/hostname"}}, "");
  });
  const auto reply = run_api_request(plain_get(server.url())).reply();
  EXPECT_EQ(reply["success"], false);
  EXPECT_EQ(reply["error"], "网络请求失败");
}

// Each answer points to the requested target plus one more x: /loop, /loopx, /loopxx and so on. No
// address comes up twice, so recognising a repeated address would not end the chain; a limit on
// the number of hops has to. The bound of 11 is the first request plus ten redirects.
TEST(safe_forms, a_redirect_loop_ends_after_a_bounded_number_of_hops) {
  loopback_server server([](const recorded_request& request) {
    return http_response(302, "Found", {{"Location", request.target + "x"}}, "");
  });
  const auto reply = run_api_request(plain_get(server.url("/loop"))).reply();
  EXPECT_EQ(reply["success"], false);
  EXPECT_EQ(reply["error"], "网络请求失败");
  EXPECT_LE(server.requests().size(), 11u);
}

// The body is well-formed JSON, but 100000 arrays deep. Parsing gives up at its recursion limit,
// and the call still succeeds with the body handed over unchanged as a string, which adds no
// nesting to the reply itself.
TEST(safe_forms, a_deeply_nested_response_body_comes_back_as_text_and_stays_out_of_the_log) {
  const std::string deep =
      R"({"token":"deep-secret","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  loopback_server server([deep](const recorded_request&) { return json_response(deep); });
  const command_run run = run_api_request(plain_get(server.url()));
  const auto reply = run.reply();
  EXPECT_EQ(reply["success"], true);
  EXPECT_EQ(reply["data"], deep);
  EXPECT_TRUE(run.log_line("解析失败: ").starts_with("解析失败: recursion limit exceeded"));
  // The log gets a fixed placeholder instead of the body. Without a parsed value the token field
  // cannot be picked out and masked, so the text must not be logged as it came.
  EXPECT_EQ(run.log_line("响应体: "), "响应体: <嵌套过深，未记录>");
  for (const std::string& line : run.log_lines) {
    // The search covers all log lines, not just the one for the body. The failure message is cut
    // to 200 characters because a line holding the body would be over 200000 long.
    EXPECT_EQ(line.find("deep-secret"), std::string::npos) << line.substr(0, 200);
  }
}

// The counterpart to the refused control bytes: a tab inside a value and the bytes of é, both
// outside printable ASCII, must arrive unchanged.
TEST(safe_forms, a_header_value_above_ascii_is_sent_as_it_is) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  run_api_request({{"url", server.url()},
                   {"method", "get"},
                   {"headers", {{"X-Name", "café\tau lait"}}},
                   {"params", json::object()},
                   {"data", nullptr}});
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().header_values("x-name"), std::vector<std::string>{"café\tau lait"});
}

TEST(safe_forms, a_body_without_end_is_cut_off_as_a_reading_failure) {
  // One byte over the limit, the smallest body that must be refused. The string is declared before
  // the server, whose handler refers to it, so it outlives the server.
  const std::string huge(network::http_transfer::max_body_bytes + 1, 'x');
  loopback_server server([&huge](const recorded_request&) {
    return http_response(200, "OK", {{"Content-Type", "text/plain"}}, huge);
  });
  const auto reply = run_api_request(plain_get(server.url())).reply();
  EXPECT_EQ(reply["success"], false);
  // Differs from the sending failures above: here the response had begun, so the error is the one
  // for reading. The details name the limit, not the size of the body.
  EXPECT_EQ(reply["error"], "读取响应失败");
  EXPECT_EQ(reply["details"], "读取错误: response body larger than " +
                                  std::to_string(network::http_transfer::max_body_bytes) +
                                  " bytes");
}

TEST(safe_forms, a_reply_that_fails_to_build_still_answers_the_call) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  // The log and the promise stand outside the inner block, so they outlive the runtime whose
  // posted work refers to them.
  std::ostringstream log_text;
  logger log(log_text);
  std::promise<network::ApiResponse> answered;
  {
    upload_staging staging;
    network::network_runtime runtime;
    runtime.post([&] {
      // The exchange itself works; the last argument, which should turn the response into a reply,
      // throws. The exception must be caught on the runtime's side and answered through the
      // callback, with its message in details. Otherwise the promise would stay unset and the
      // get() below would wait forever.
      network::send_request(
          {log, runtime, "", staging, {}, {}},
          {"GET", server.url(), {}, std::nullopt, std::nullopt, {}, {}},
          [&answered](network::ApiResponse reply) { answered.set_value(std::move(reply)); },
          [](logger&, const network::http_response&, const network::reply_sink&) {
            throw std::runtime_error("out of memory");
          });
    });
    const network::ApiResponse reply = answered.get_future().get();
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.error, "读取响应失败");
    EXPECT_EQ(reply.details, "读取错误: out of memory");
  }
}

}  // namespace
}  // namespace velmora::testing
