// The bridge's end: which names are commands, how arguments are read and rejected.
#include <gtest/gtest.h>

#include <string>

#include "command_runner.hpp"
#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

struct rejection_case {
  std::string label;
  // Passed to the handler exactly as written; the lookup is case-sensitive, so Api_Request is an
  // unknown command.
  std::string name;
  // May contain the marker SERVER, which the test replaces with the address of its own server.
  std::string args_json;
  // The complete payload, compared for equality, since this text is what the page receives.
  std::string expected_text;
};

class bridge_rejection : public ::testing::TestWithParam<rejection_case> {};

// Runs the call with a live server behind the URL, so that a request sent in spite of the bad
// arguments would be recorded and fail the last check.
TEST_P(bridge_rejection, rejects_with_the_bridge_text_and_sends_nothing) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  // A copy, because the parameter is const and the marker is replaced in place.
  std::string args = GetParam().args_json;
  const std::string url_marker = "SERVER";
  // Replaces the first marker, which is enough because no case has more than one. Arguments
  // without a marker go through unchanged.
  if (const auto at = args.find(url_marker); at != std::string::npos) {
    args.replace(at, url_marker.size(), server.url());
  }
  const command_run run = run_command(GetParam().name, args);
  EXPECT_FALSE(run.outcome.is_resolved);
  EXPECT_EQ(run.outcome.payload, GetParam().expected_text);
  EXPECT_TRUE(server.requests().empty());
}

// Shared by the `api_request` cases and the nesting test. The `login_api` cases spell out their
// own text, as it names the other command.
const std::string prefix = "invalid args `request` for command `api_request`: ";

// The cases cover unknown names, a missing request, missing fields and values of the wrong type. A
// type error names the kind and, for simple values, the value found: in the cookies ["a=1",2] the
// first element passes and the message reports integer `2`. A login phone of 13800 is likewise
// refused and not turned into text.
INSTANTIATE_TEST_SUITE_P(
    cases, bridge_rejection,
    ::testing::Values(
        rejection_case{"name_in_other_case", "Api_Request", "{}", "Command Api_Request not found"},
        rejection_case{"unknown_name", "plugin:fs|read", "{}", "Command plugin:fs|read not found"},
        rejection_case{"empty_arguments", "api_request", "{}",
                       prefix + "command api_request missing required key request"},
        rejection_case{"login_without_request", "login_api", R"({"req":{}})",
                       "invalid args `request` for command `login_api`: command login_api "
                       "missing required key request"},
        rejection_case{"missing_params", "api_request",
                       R"({"request":{"url":"SERVER","method":"get","headers":{},"data":null}})",
                       prefix + "missing field `params`"},
        rejection_case{"missing_data", "api_request",
                       R"({"request":{"url":"SERVER","method":"get","headers":{},"params":{}}})",
                       prefix + "missing field `data`"},
        rejection_case{"header_value_not_text", "api_request",
                       R"({"request":{"url":"SERVER","method":"get","headers":{"X-A":1},)"
                       R"("params":{},"data":null}})",
                       prefix + "invalid type: integer `1`, expected a string"},
        rejection_case{"param_value_not_text", "api_request",
                       R"({"request":{"url":"SERVER","method":"get","headers":{},)"
                       R"("params":{"a":true},"data":null}})",
                       prefix + "invalid type: boolean `true`, expected a string"},
        rejection_case{"cookie_not_text", "api_request",
                       R"({"request":{"url":"SERVER","method":"get","headers":{},)"
                       R"("cookies":["a=1",2],"params":{},"data":null}})",
                       prefix + "invalid type: integer `2`, expected a string"},
        rejection_case{"url_not_text", "api_request",
                       R"({"request":{"url":["x"],"method":"get","headers":{},"params":{},)"
                       R"("data":null}})",
                       prefix + "invalid type: sequence, expected a string"},
        rejection_case{"request_not_object", "api_request", R"({"request":"x"})",
                       prefix + "invalid type: string \"x\", expected struct ApiRequest"},
        rejection_case{"login_missing_password", "login_api",
                       R"({"request":{"region":"86","phone":"1"}})",
                       "invalid args `request` for command `login_api`: missing field `password`"},
        rejection_case{"login_phone_number", "login_api",
                       R"({"request":{"region":"86","phone":13800,"password":"p"}})",
                       "invalid args `request` for command `login_api`: invalid type: integer "
                       "`13800`, expected a string"}),
    [](const auto& test_case) { return test_case.param.label; });

// Deep nesting has to end in an ordinary rejection that gives the position, not in exhausted stack
// space.
TEST(bridge, nesting_100000_levels_deep_is_rejected_with_the_invalid_args_text_and_place) {
  // The brackets are balanced, so the depth is the one thing wrong with the document.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string head =
      "{\"request\":{\"url\":\"http://127.0.0.1:9/\",\"method\":\"post\",\n"
      "\"headers\":{},\"params\":{},\"data\":";
  const command_run run = run_command("api_request", head + deep + "}}");
  EXPECT_FALSE(run.outcome.is_resolved);
  // Two levels are open where the data starts: its 127th bracket is the 129th level.
  const std::size_t column = head.size() - (head.find('\n') + 1) + 127;
  // The second line holds 32 characters before the data, so the 127th bracket stands in column 32
  // + 127 = 159. Editing the head moves this number along, because it is computed from the head's
  // length.
  EXPECT_TRUE(run.outcome.payload.starts_with(
      prefix + "recursion limit exceeded at line 2 column " + std::to_string(column)))
      << run.outcome.payload;
}

// Cookies given as null are accepted here, and the other tests show that the member may also be
// missing. Params and data have no such freedom and must be present.
TEST(bridge, unknown_members_are_ignored_and_cookies_may_be_null) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  // Written out in full because the record needs a null cookies member and one the command does
  // not know.
  const command_run run = run_api_request({{"url", server.url()},
                                           {"method", "get"},
                                           {"headers", nlohmann::json::object()},
                                           {"cookies", nullptr},
                                           {"params", nlohmann::json::object()},
                                           {"data", nullptr},
                                           {"extra", 1}});
  ASSERT_TRUE(run.outcome.is_resolved) << run.outcome.payload;
  EXPECT_EQ(run.reply()["success"], true);
}

}  // namespace
}  // namespace velmora::testing
