// The memory one reply takes, measured in a child process: a large body of ordinary records
// must cost a small multiple of its size, not a value built from it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "child_process.hpp"
#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

// About `size` bytes: an array of user records as the business server sends them.
std::string records_body(std::size_t size) {
  std::string body = "[";
  for (std::size_t index = 0; body.size() < size; ++index) {
    if (index > 0) body += ',';
    const std::string number = std::to_string(index);
    body += R"({"id":"u)" + number + R"(","name":"User )" + number + R"(","address":")" + number +
            R"( Long Street, Some City","age":)" + std::to_string(index % 90) +
            R"(,"active":true})";
  }
  return body + "]";
}

TEST(reply_memory, a_large_body_of_records_costs_a_small_multiple_of_its_size) {
  const std::string body = records_body(20 * 1024 * 1024);
  loopback_server server([&body](const recorded_request&) { return json_response(body); });
  const nlohmann::json request = {{"url", server.url("/users")},
                                  {"method", "get"},
                                  {"headers", nlohmann::json::object()},
                                  {"params", nlohmann::json::object()},
                                  {"data", nullptr}};
  const child_run run = run_child({VELMORA_INVOKE_PATH, "--peak-memory", "api_request",
                                   nlohmann::json{{"request", request}}.dump()});
  ASSERT_EQ(run.exit_status, 0);
  const auto reply = nlohmann::json::parse(run.standard_output);
  ASSERT_EQ(reply["success"], true);
  EXPECT_EQ(reply["data"], nlohmann::json::parse(body));
  // Reading it into a value of its own took about seventeen times the body.
  const std::uint64_t peak = reported_peak_memory(run);
  ASSERT_GT(peak, 0u) << run.standard_error;
  EXPECT_LT(peak, 8 * body.size()) << peak;
}

}  // namespace
}  // namespace velmora::testing
