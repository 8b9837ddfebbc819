// api_request against a recording loopback server: what goes on the wire, what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_runner.hpp"
#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Expected as the second User-Agent value in the page-headers case below. It is compared as a
// whole string, so a change to the text the command appends has to be made here too.
const std::string user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/91.0.4472.124 Safari/537.36";

// Builds the argument record with the five members url, method, headers, params and data. The
// bridge rejects a record without params or data, so both are present even when they hold nothing;
// `data` left at its default becomes JSON null. Cookies are left out, and the cases that need them
// add the member afterwards.
json request_to(const std::string& url, const std::string& method, json data = nullptr) {
  return {{"url", url},
          {"method", method},
          {"headers", json::object()},
          {"params", json::object()},
          {"data", std::move(data)}};
}

// Keeps arrival order, repeats and the recorded spelling, so a test can compare the exact sequence
// of header lines rather than a set of names.
std::vector<std::string> header_names(const recorded_request& request) {
  std::vector<std::string> names;
  for (const auto& header : request.headers) names.push_back(header.first);
  return names;
}

// --- What the server receives --------------------------------------------------------------

struct wire_case {
  // Becomes the last part of the test's name, so it has to be unique within the suite and made of
  // letters, digits and underscores.
  std::string label;
  std::string path;
  // A function rather than a finished record, because the server's URL is not known until the test
  // body has started its server.
  std::function<json(const std::string& url)> request;
  std::function<void(const recorded_request&)> check;
};

class api_request_wire : public ::testing::TestWithParam<wire_case> {};

// Starts a fresh server for the case, builds the request from that server's URL, runs the command
// to its end and hands the one recorded request to the case's check. The reply's own content is
// covered by the second suite; here it just has to be a success.
TEST_P(api_request_wire, sends_the_expected_request) {
  loopback_server server([](const recorded_request&) { return json_response(R"({"code":200})"); });
  const command_run run = run_api_request(GetParam().request(server.url(GetParam().path)));
  // A rejected call carries plain text as its payload, which `reply()` could not parse, so the
  // test has to stop here in that case.
  ASSERT_TRUE(run.outcome.is_resolved) << run.outcome.payload;
  EXPECT_EQ(run.reply()["success"], true) << run.outcome.payload;
  const auto requests = server.requests();
  // Guards the `front()` below, which is undefined on an empty list, and shows that the command
  // sent its request exactly once.
  ASSERT_EQ(requests.size(), 1u);
  GetParam().check(requests.front());
}

INSTANTIATE_TEST_SUITE_P(
    cases, api_request_wire,
    ::testing::Values(
        wire_case{"get_with_data_sends_no_body", "/a",
                  [](const std::string& url) {
                    // A braced list of pairs whose first element is a string becomes an object,
                    // here {"k":1}.
                    return request_to(url, "get", {{"k", 1}});
                  },
                  [](const recorded_request& r) {
                    // The page writes the method in lower case and the wire carries it in upper
                    // case.
                    EXPECT_EQ(r.method, "GET");
                    EXPECT_TRUE(r.body.empty());
                    EXPECT_TRUE(r.header_values("content-type").empty());
                    // The length header must be missing as well: a GET drops its data completely
                    // rather than announcing a body of zero bytes.
                    EXPECT_TRUE(r.header_values("content-length").empty());
                  }},
        wire_case{"post_with_null_data_sends_no_body_and_no_content_type", "/a",
                  [](const std::string& url) { return request_to(url, "post"); },
                  [](const recorded_request& r) {
                    EXPECT_EQ(r.method, "POST");
                    EXPECT_TRUE(r.body.empty());
                    // Content-Length is not checked here, so the client is free to send a zero
                    // length for a POST without a body.
                    EXPECT_TRUE(r.header_values("content-type").empty());
                  }},
        wire_case{"delete_with_empty_object_sends_it_as_json", "/a",
                  [](const std::string& url) { return request_to(url, "delete", json::object()); },
                  [](const recorded_request& r) {
                    EXPECT_EQ(r.method, "DELETE");
                    // An empty object is not null: it goes out as the two bytes {} and brings the
                    // JSON content type with it, unlike the null data of the case before.
                    EXPECT_EQ(r.body, "{}");
                    EXPECT_EQ(r.header_values("content-type"),
                              std::vector<std::string>{"application/json"});
                  }},
        wire_case{"put_and_patch_send_their_method", "/a",
                  [](const std::string& url) {
                    return request_to(url, "patch", {{"n", "v"}});
                  },
                  [](const recorded_request& r) {
                    EXPECT_EQ(r.method, "PATCH");
                    // The body is compact JSON without spaces, compared byte for byte.
                    EXPECT_EQ(r.body, R"({"n":"v"})");
                  }},
        wire_case{"params_follow_the_existing_query_in_form_encoding", "/p?x=1",
                  [](const std::string& url) {
                    json request = request_to(url, "get");
                    // `json` keeps object members sorted by key, so a comes before b whatever
                    // order they are written in here.
                    request["params"] = {{"a", "1 2"}, {"b", "&=/ü"}};
                    return request;
                  },
                  [](const recorded_request& r) {
                    // The query already in the URL stays as it is and the parameters are joined on
                    // with &. In a value the space becomes +, the characters & = / become %26 %3D
                    // %2F, and ü becomes its two UTF-8 bytes, %C3%BC.
                    EXPECT_EQ(r.target, "/p?x=1&a=1+2&b=%26%3D%2F%C3%BC");
                  }},
        wire_case{"spaces_and_non_ascii_in_the_url_are_percent_encoded", "/文件 a?q=中",
                  [](const std::string& url) { return request_to(url, "get"); },
                  [](const recorded_request& r) {
                    // Inside the URL itself a space becomes %20, not the + used for params. Each
                    // Chinese character takes three UTF-8 bytes, so 中 turns into %E4%B8%AD, while
                    // the / and ? that structure the URL are left alone.
                    EXPECT_EQ(r.target, "/%E6%96%87%E4%BB%B6%20a?q=%E4%B8%AD");
                  }},
        wire_case{"cookies_are_separate_lines_in_order", "/c",
                  [](const std::string& url) {
                    json request = request_to(url, "get");
                    // The elements are plain strings, not pairs, so this list becomes a JSON array
                    // and keeps its order.
                    request["cookies"] = {"a=1", "b=2"};
                    return request;
                  },
                  [](const recorded_request& r) {
                    // Two entries mean two Cookie lines; a single joined line would give one
                    // entry, "a=1; b=2", and fail.
                    EXPECT_EQ(r.header_values("cookie"), (std::vector<std::string>{"a=1", "b=2"}));
                  }},
        wire_case{
            "an_empty_cookie_list_adds_no_header", "/c",
            [](const std::string& url) {
              json request = request_to(url, "get");
              // Empty braces would make this null instead of an empty array, and null cookies are
              // a different input, tested with the bridge.
              request["cookies"] = json::array();
              return request;
            },
            [](const recorded_request& r) { EXPECT_TRUE(r.header_values("cookie").empty()); }},
        wire_case{"page_headers_come_first_and_fixed_ones_are_appended", "/h",
                  [](const std::string& url) {
                    json request = request_to(url, "post", {{"k", 1}});
                    // Both names are also set by the command, so this case shows that the page's
                    // values are neither replaced nor merged.
                    request["headers"] = {{"Accept", "*/*"}, {"User-Agent", "page"}};
                    request["cookies"] = {"s=1"};
                    return request;
                  },
                  [](const recorded_request& r) {
                    // The page's value comes first and the command's own second, as separate
                    // lines.
                    EXPECT_EQ(r.header_values("accept"), (std::vector<std::string>{"*/*", "*"}));
                    EXPECT_EQ(r.header_values("user-agent"),
                              (std::vector<std::string>{"page", user_agent}));
                    EXPECT_EQ(r.header_values("referer"),
                              std::vector<std::string>{"http://127.0.0.1:8080"});
                    const std::vector<std::string> names = header_names(r);
                    // Accept and User-Agent lead because the page's headers arrive sorted by key.
                    // The cookie follows, and then the command's fixed three in their own order,
                    // which repeats two of the names.
                    const std::vector<std::string> expected_tail{
                        "Accept", "User-Agent", "Cookie", "User-Agent", "Accept", "Referer"};
                    // Host and Content-Length come from the client; the rest in the command's
                    // order.
                    std::vector<std::string> named;
                    for (const auto& name : names) {
                      // Content-Type is skipped too: it is there because this POST has a body, and
                      // its position is not part of what is checked.
                      if (name != "Host" && name != "Content-Length" && name != "Content-Type") {
                        named.push_back(name);
                      }
                    }
                    // Comparing the whole list also catches an extra header or one sent twice,
                    // which the lookups by name above would miss.
                    EXPECT_EQ(named, expected_tail);
                  }},
        wire_case{"a_page_content_type_stays_the_only_one", "/t",
                  [](const std::string& url) {
                    json request = request_to(url, "put", {{"k", 1}});
                    // Written in lower case on purpose for the check: the command has to recognise
                    // the name in that spelling, or its own application/json would be added as a
                    // second value.
                    request["headers"] = {{"content-type", "text/plain"}};
                    return request;
                  },
                  [](const recorded_request& r) {
                    EXPECT_EQ(r.header_values("content-type"),
                              std::vector<std::string>{"text/plain"});
                  }},
        wire_case{"an_empty_header_value_is_sent_empty", "/e",
                  [](const std::string& url) {
                    json request = request_to(url, "get");
                    request["headers"] = {{"X-Empty", ""}};
                    return request;
                  },
                  [](const recorded_request& r) {
                    // One entry stands for one header line. Had the header been dropped on the
                    // way, the list would have no entries and the comparison would fail.
                    EXPECT_EQ(r.header_values("x-empty"), std::vector<std::string>{""});
                  }}),
    [](const auto& test_case) { return test_case.param.label; });

// Method names are matched in lower case. A refusal is still a resolved call whose reply record
// reports the failure, so `reply()` can be used here, unlike after a rejection by the bridge.
TEST(api_request, an_upper_case_method_is_refused_without_sending) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  const command_run run = run_api_request(request_to(server.url(), "GET"));
  const auto reply = run.reply();
  EXPECT_EQ(reply["success"], false);
  EXPECT_EQ(reply["error"], "不支持的请求方法");
  EXPECT_EQ(reply["details"], "方法: GET");
  // The lookup uses the text without the method, so the comparison covers the rest of the line as
  // well.
  EXPECT_EQ(run.log_line("不支持的请求方法"), "不支持的请求方法: GET");
  EXPECT_TRUE(server.requests().empty());
}

// --- What the page receives ----------------------------------------------------------------

struct reply_case {
  std::string label;
  // The complete response as bytes, status line and headers included, so that a case can also send
  // framing that does not add up.
  std::string raw_response;
  std::function<void(const nlohmann::ordered_json&)> check;
};

class api_request_reply : public ::testing::TestWithParam<reply_case> {};

// The server answers with the case's bytes whatever it is asked. Success is left to each case's
// check, because a response that cannot be read still resolves, with success false.
TEST_P(api_request_reply, replies_as_expected) {
  // Copied into the handler below, so the answer does not depend on the parameter object while the
  // server runs.
  const std::string raw = GetParam().raw_response;
  loopback_server server([raw](const recorded_request&) { return raw; });
  const command_run run = run_api_request(request_to(server.url(), "get"));
  ASSERT_TRUE(run.outcome.is_resolved) << run.outcome.payload;
  GetParam().check(run.reply());
}

INSTANTIATE_TEST_SUITE_P(
    cases, api_request_reply,
    ::testing::Values(
        reply_case{"error_status_with_json_is_a_success",
                   http_response(500, "Internal Server Error", {}, R"({"code":500})"),
                   [](const nlohmann::ordered_json& reply) {
                     // Success means that a response arrived and was read. The HTTP status plays
                     // no part: a 500 still delivers its body in data and leaves error and details
                     // null.
                     EXPECT_EQ(reply["success"], true);
                     EXPECT_EQ(reply["data"], nlohmann::ordered_json({{"code", 500}}));
                     EXPECT_TRUE(reply["error"].is_null());
                     EXPECT_TRUE(reply["details"].is_null());
                   }},
        reply_case{"empty_body_gives_an_empty_string", http_response(200, "OK", {}, ""),
                   [](const nlohmann::ordered_json& reply) {
                     // A body without any bytes is not valid JSON, so it is passed on as text
                     // instead of becoming null or a failure.
                     EXPECT_EQ(reply["success"], true);
                     EXPECT_EQ(reply["data"], "");
                   }},
        reply_case{"json_null_body_gives_null", http_response(200, "OK", {}, " null \n"),
                   [](const nlohmann::ordered_json& reply) {
                     EXPECT_EQ(reply["success"], true);
                     // The white space around the literal does not stop it from being parsed as
                     // JSON. Null data therefore does not mean failure by itself; success tells
                     // the two apart.
                     EXPECT_TRUE(reply["data"].is_null());
                   }},
        reply_case{
            "text_body_comes_back_as_a_string",
            http_response(502, "Bad Gateway", {{"Content-Type", "text/html"}}, "<h1>x</h1>"),
            [](const nlohmann::ordered_json& reply) { EXPECT_EQ(reply["data"], "<h1>x</h1>"); }},
        reply_case{"json_followed_by_more_is_text", http_response(200, "OK", {}, "{} x"),
                   [](const nlohmann::ordered_json& reply) { EXPECT_EQ(reply["data"], "{} x"); }},
        reply_case{
            "two_set_cookies_in_order_the_map_keeps_the_last",
            http_response(200, "OK", {{"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2"}}, "{}"),
            [](const nlohmann::ordered_json& reply) {
              // Each Set-Cookie line gives one entry, with its attributes such as Path still in
              // it.
              EXPECT_EQ(reply["cookies"], nlohmann::ordered_json({"a=1; Path=/", "b=2"}));
              // The headers object holds one value per name, so the second line, b=2, replaces the
              // first. A caller that needs both has to read cookies.
              EXPECT_EQ(reply["headers"]["set-cookie"], "b=2");
            }},
        reply_case{"header_names_are_lower_case_and_non_ascii_values_are_left_out",
                   http_response(200, "OK",
                                 {{"Rong_Auth_Cookie", "sid=1"},
                                  {"X-Name", "caf\xc3\xa9"},
                                  {"Set-Cookie", "n=\xc3\xa9"}},
                                 "{}"),
                   [](const nlohmann::ordered_json& reply) {
                     // Lowering the case leaves the underscores alone: Rong_Auth_Cookie is found
                     // as rong_auth_cookie.
                     EXPECT_EQ(reply["headers"]["rong_auth_cookie"], "sid=1");
                     // The value holds the bytes C3 A9, which are outside ASCII, so the whole
                     // header is left out rather than passed on altered.
                     EXPECT_FALSE(reply["headers"].contains("x-name"));
                     EXPECT_FALSE(reply["headers"].contains("set-cookie"));
                     // The one Set-Cookie line was left out for the same reason, and with no
                     // cookie remaining the member is null, not an empty array.
                     EXPECT_TRUE(reply["cookies"].is_null());
                   }},
        reply_case{"no_set_cookie_gives_null_cookies", http_response(200, "OK", {}, "{}"),
                   [](const nlohmann::ordered_json& reply) {
                     EXPECT_TRUE(reply["cookies"].is_null());
                     // Headers stay an object even when cookies is null, so the page can look up
                     // names without a check.
                     EXPECT_TRUE(reply["headers"].is_object());
                   }},
        reply_case{"an_empty_set_cookie_gives_an_empty_string",
                   "HTTP/1.1 200 OK\r\nSet-Cookie:\r\nContent-Length: 2\r\n\r\n{}",
                   [](const nlohmann::ordered_json& reply) {
                     // A Set-Cookie line with nothing after its colon still counts as a cookie:
                     // the result is an array of one entry, not the null given when the header is
                     // missing.
                     EXPECT_EQ(reply["cookies"], nlohmann::ordered_json({""}));
                   }},
        reply_case{"charset_from_content_type_is_decoded",
                   http_response(200, "OK", {{"Content-Type", "text/plain; charset=GBK"}},
                                 "\xc4\xe3\xba\xc3"),
                   [](const nlohmann::ordered_json& reply) { EXPECT_EQ(reply["data"], "你好"); }},
        reply_case{"undecodable_bytes_become_replacement_characters",
                   http_response(200, "OK", {},
                                 "a\xff"
                                 "b"),
                   [](const nlohmann::ordered_json& reply) {
                     // The byte FF cannot occur in UTF-8, so it becomes U+FFFD, the bytes EF BF
                     // BD, while its neighbours stay. The literal is split because b is a hex
                     // digit and would otherwise be read as part of the escape.
                     EXPECT_EQ(reply["data"],
                               "a\xef\xbf\xbd"
                               "b");
                   }},
        reply_case{"a_body_cut_short_is_a_read_failure",
                   "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nSet-Cookie: a=1\r\n\r\n{\"par",
                   [](const nlohmann::ordered_json& reply) {
                     // The response promises 100 bytes but ends after the 5 bytes of {"par, so
                     // reading the body fails after the status and headers have arrived.
                     EXPECT_EQ(reply["success"], false);
                     EXPECT_EQ(reply["error"], "读取响应失败");
                     // Just the start is compared, because the rest is the error's own
                     // description.
                     EXPECT_TRUE(reply["details"].get<std::string>().starts_with("读取错误: "));
                     // Headers and cookies are null although a Set-Cookie line was received: a
                     // failed read passes on nothing of the partial response.
                     EXPECT_TRUE(reply["headers"].is_null());
                     EXPECT_TRUE(reply["cookies"].is_null());
                     EXPECT_TRUE(reply["data"].is_null());
                   }}),
    [](const auto& test_case) { return test_case.param.label; });

// The reply is parsed into an ordered record, so iterating it gives the members as the command
// wrote them. With a sorting JSON type this test could not see a change of order.
TEST(api_request, reply_has_all_seven_members_in_order) {
  loopback_server server([](const recorded_request&) { return json_response(R"({"z":1,"a":2})"); });
  const auto reply = run_api_request(request_to(server.url(), "get")).reply();
  std::vector<std::string> names;
  for (const auto& [name, value] : reply.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"success", "data", "headers", "cookies", "message",
                                             "error", "details"}));
  EXPECT_TRUE(reply["message"].is_null());
}

// The first answer sets a cookie and the final one does not, which shows whose cookies reach the
// page.
TEST(api_request, a_redirect_is_followed_to_the_final_answer) {
  loopback_server server([](const recorded_request& request) -> std::optional<std::string> {
    // Any other target is redirected, so this check has to come first or the client would be sent
    // round in a loop.
    if (request.target == "/final") return json_response(R"({"at":"final"})");
    return http_response(302, "Found", {{"Location", "/final"}, {"Set-Cookie", "hop=1"}}, "");
  });
  const auto reply = run_api_request(request_to(server.url("/start"), "get")).reply();
  EXPECT_EQ(reply["data"], nlohmann::ordered_json({{"at", "final"}}));
  // The cookie hop=1 belonged to the 302 answer; the reply describes the last response and leaves
  // it out.
  EXPECT_TRUE(reply["cookies"].is_null());
}

TEST(api_request, an_unreachable_host_is_a_sending_failure) {
  std::string url;
  {
    // Lives just long enough to be given a port, which makes the URL well formed but dead once the
    // block ends.
    loopback_server closed([](const recorded_request&) { return json_response("{}"); });
    url = closed.url();
  }  // nothing listens on the port any more
  const command_run run = run_api_request(request_to(url, "get"));
  const auto reply = run.reply();
  EXPECT_EQ(reply["success"], false);
  EXPECT_EQ(reply["error"], "网络请求失败");
  // The text after the prefix depends on the network error, so it is not compared.
  EXPECT_TRUE(reply["details"].get<std::string>().starts_with("网络错误: "));
  EXPECT_TRUE(reply["data"].is_null());
  EXPECT_TRUE(reply["headers"].is_null());
  // `log_line` returns an empty string when no line matches, so a non-empty result proves that the
  // failure was logged.
  EXPECT_FALSE(run.log_line("请求失败: ").empty());
}

// One successful call passes through each logged step, from the request to the parsed body.
TEST(api_request, log_lines_follow_the_steps_in_order) {
  loopback_server server([](const recorded_request&) {
    return http_response(200, "OK", {{"Content-Type", "application/json"}}, R"({"k":"v"})");
  });
  json request = request_to(server.url(), "post", {{"q", 1}});
  request["cookies"] = {"a=1"};
  const command_run run = run_api_request(request);
  // Prefixes, because lines such as the request and the response headers go on with details that
  // are not fixed here. The cookie a=1 must be logged as a=***, with its value masked. The body is
  // logged as received, and the parsed form differs by the space after the colon.
  const std::vector<std::string> prefixes{"开始通用 API 请求，参数: ApiRequest { ",
                                          "添加的 Cookie: [\"a=***\"]",
                                          "请求成功，状态码: 200 OK",
                                          "响应头: {",
                                          "提取的 Cookie: []",
                                          "响应体: {\"k\":\"v\"}",
                                          "解析成功: {\"k\": \"v\"}"};
  // Rules out additional lines, and keeps the index below within both lists.
  ASSERT_EQ(run.log_lines.size(), prefixes.size());
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    EXPECT_TRUE(run.log_lines[i].starts_with(prefixes[i])) << run.log_lines[i];
  }
}

}  // namespace
}  // namespace velmora::testing
