// Times `api_request` through the bridge's handler against the curl command line doing the same
// request to the same loopback server, in one run, and prints the ratio.
#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/command_handler.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "loopback_server.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// Both sides must run the same number of rounds, since the final ratio divides their totals.
constexpr int rounds = 200;
constexpr std::string_view reply_body =
    R"({"code":200,"result":{"id":"1","name":"bench"},"message":"ok"})";

double milliseconds_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Returns the total for all rounds, not the time per request. The handler is built before the
// clock starts and serves every round, so its construction is not counted.
double time_api_request(const std::string& url) {
  std::ostringstream discarded;
  velmora::logger log(discarded);
  velmora::upload_staging staging;
  velmora::command_handler handler(log, staging);
  // The URL is pasted in without JSON escaping, so it must hold no quotes or backslashes.
  const std::string args = R"({"request":{"url":")" + url +
                           R"(","method":"post","headers":{"Accept":"*/*"},"params":{"page":"1"},)"
                           R"("data":{"name":"bench"}}})";
  const auto start = clock_type::now();
  for (int round = 0; round < rounds; ++round) {
    // A promise can be set only once, so each round needs its own. Waiting on its future keeps the
    // requests strictly one after another.
    std::promise<velmora::command_outcome> settled;
    auto outcome = settled.get_future();
    handler.handle(
        "api_request", args,
        {[&settled](velmora::command_outcome done) { settled.set_value(std::move(done)); },
         {},
         {}});
    if (!outcome.get().is_resolved) {
      std::cerr << "api_request was rejected\n";
      std::exit(1);
    }
  }
  return milliseconds_since(start);
}

// Each round starts a shell and a new curl process, so their start-up is part of the measured
// time.
double time_curl_command_line(const std::string& url) {
  // The single quotes keep the shell from treating the question mark as a wildcard. The query,
  // body and method repeat those of the api_request arguments.
  const std::string command =
      "curl -s -o /dev/null -X POST -H 'Accept: */*' -H 'Accept: *' "
      "-H 'Content-Type: application/json' --data '{\"name\":\"bench\"}' '" +
      url + "?page=1'";
  const auto start = clock_type::now();
  for (int round = 0; round < rounds; ++round) {
    if (std::system(command.c_str()) != 0) {
      std::cerr << "curl failed\n";
      std::exit(1);
    }
  }
  return milliseconds_since(start);
}

}  // namespace

int main() {
  velmora::testing::loopback_server server([](const velmora::testing::recorded_request&) {
    return velmora::testing::json_response(reply_body);
  });
  const std::string url = server.url("/bench");
  time_api_request(url);  // warm-up
  const double command_ms = time_api_request(url);
  const double curl_ms = time_curl_command_line(url);
  // A ratio below 1 means api_request was faster: totals of 100 ms and 1000 ms would print 0.5 and
  // 5 ms per request and a ratio of 0.1.
  std::cout << "requests per side: " << rounds << '\n'
            << "api_request:        " << command_ms / rounds << " ms per request\n"
            << "curl command line:  " << curl_ms / rounds << " ms per request\n"
            << "ratio api_request / curl: " << command_ms / curl_ms << '\n';
}
