// Calls run side by side on one network thread: a server that never answers holds only its
// own call.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "lib/command_handler.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

// The silent call goes out first and the 200 others follow it through the same handler. If calls
// took turns, none of the later ones could resolve before the silent one, and the wait further
// down would run out.
TEST(concurrency, two_hundred_calls_resolve_while_one_server_never_answers) {
  // With nullopt the server keeps the connection open and sends no bytes, so this call neither
  // succeeds nor fails while the server runs.
  loopback_server silent(
      [](const recorded_request&) -> std::optional<std::string> { return std::nullopt; });
  // The target without its slash comes back in the body: "/17" is answered with {"echo":"17"},
  // which ties a reply to its call.
  loopback_server answering([](const recorded_request& request) {
    return json_response(R"({"echo":")" + request.target.substr(1) + R"("})");
  });
  std::ostringstream log_text;
  logger log(log_text);
  upload_staging staging;
  command_handler handler(log, staging);

  std::mutex mutex;
  std::condition_variable settled;
  std::set<std::string> replies;
  bool is_silent_call_settled = false;
  const auto args_for = [](const std::string& url) {
    return R"({"request":{"url":")" + url +
           R"(","method":"get","headers":{},"params":{},"data":null}})";
  };
  ASSERT_TRUE(handler.handle("api_request", args_for(silent.url("/never")),
                             {[&](command_outcome) {
                                std::lock_guard lock(mutex);
                                is_silent_call_settled = true;
                              },
                              {},
                              {}}));
  constexpr int calls = 200;
  for (int call = 0; call < calls; ++call) {
    ASSERT_TRUE(handler.handle("api_request", args_for(answering.url("/" + std::to_string(call))),
                               {[&](command_outcome outcome) {
                                  std::lock_guard lock(mutex);
                                  // Equal payloads collapse in a set, so its size reaches 200 only
                                  // when 200 different replies have come in.
                                  replies.insert(outcome.payload);
                                  settled.notify_all();
                                },
                                {},
                                {}}));
  }
  // wait_for gives the lock up while it waits and holds it again on return, so the checks below
  // read the shared values without a race.
  std::unique_lock lock(mutex);
  // Generous: a stuck call would wait forever, not a few seconds.
  ASSERT_TRUE(
      settled.wait_for(lock, std::chrono::seconds(60), [&] { return replies.size() == calls; }))
      << replies.size() << " of " << calls << " resolved";
  EXPECT_FALSE(is_silent_call_settled);
  for (int call = 0; call < calls; ++call) {
    const std::string echo = R"({"echo":")" + std::to_string(call) + R"("})";
    EXPECT_EQ(std::count_if(replies.begin(), replies.end(),
                            [&](const std::string& reply) {
                              // The closing quote is part of the search text: "1" does not match
                              // the replies for 10 or 100.
                              return reply.find(R"("data":)" + echo) != std::string::npos;
                            }),
              1)
        << "call " << call;
  }
}

}  // namespace
}  // namespace velmora::testing
