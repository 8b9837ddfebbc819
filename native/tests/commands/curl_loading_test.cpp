// libcurl is loaded by the first command, on a thread of its own: a library that cannot be used
// fails the commands that waited for it with the reason, and the next command tries again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/command_handler.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "loopback_server.hpp"
#include "network/curl_library.hpp"

namespace velmora::testing {
namespace {

// Only the start of the message is compared, which leaves the rest of the reason free to differ
// between systems.
struct refusal_case {
  std::string file;
  std::string reason_start;
};

TEST(curl_loading, a_library_of_no_use_is_refused_with_the_reason) {
  const refusal_case cases[] = {
      {"libvelmora-absent-curl.so.4",
       "libcurl could not be loaded: libvelmora-absent-curl.so.4: cannot open shared object file"},
      {VELMORA_OLD_CURL_PATH, "libcurl 7.50.0 is too old: 7.87.0 or newer is needed"},
      {VELMORA_PARTIAL_CURL_PATH, "the loaded libcurl has no curl_global_init"},
  };
  for (const refusal_case& refusal : cases) {
    try {
      // Loading happens in the constructor and a refusal is thrown from it, so reaching the next
      // line means the library was accepted.
      network::curl_library library(refusal.file);
      ADD_FAILURE() << refusal.file << " was loaded";
    } catch (const std::runtime_error& error) {
      // substr stops at the end of a shorter message, so such a message fails the comparison and
      // does not throw.
      EXPECT_EQ(std::string(error.what()).substr(0, refusal.reason_start.size()),
                refusal.reason_start)
          << error.what();
    }
  }
}

// Turns the callback into a blocking call. The callback holds a reference to the local promise,
// which stays alive because get() returns only after the value is set.
command_outcome call_and_wait(command_handler& handler, const std::string& url) {
  std::promise<command_outcome> settled;
  std::future<command_outcome> outcome = settled.get_future();
  const std::string args =
      R"({"request":{"url":")" + url + R"(","method":"get","headers":{},"params":{},"data":null}})";
  // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile in a
  // function that returns an outcome.
  EXPECT_TRUE(handler.handle(
      "api_request", args,
      {[&settled](command_outcome reply) { settled.set_value(std::move(reply)); }, {}, {}}));
  return outcome.get();
}

TEST(curl_loading, a_command_after_a_missing_libcurl_tries_again) {
  loopback_server server([](const recorded_request&) { return json_response(R"({"ok":1})"); });
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmora-curl-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path curl_file = folder / "libcurl.so.4";
  std::ostringstream log_text;
  logger log(log_text);
  upload_staging staging;
  // The handler gets a path at which nothing exists yet, so its first command has no library to
  // load.
  command_handler handler(log, staging, curl_file.string());

  const command_outcome refused = call_and_wait(handler, server.url("/first"));
  EXPECT_FALSE(refused.is_resolved);
  EXPECT_EQ(refused.payload.rfind("libcurl could not be loaded: " + curl_file.string(), 0), 0u)
      << refused.payload;
  // The refusal comes before anything is sent: the server has seen no request.
  EXPECT_TRUE(server.requests().empty());

  // Only the file system changes between the two commands. The handler and the path stay the same,
  // so the second call can succeed only if the first failure was not kept.
  std::filesystem::create_symlink(VELMORA_SYSTEM_CURL_PATH, curl_file);
  const command_outcome sent = call_and_wait(handler, server.url("/second"));
  // The folder goes before the checks, so a failed ASSERT leaves nothing behind. remove_all
  // deletes the link itself and not the library it points to.
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(sent.is_resolved) << sent.payload;
  EXPECT_NE(sent.payload.find(R"("data":{"ok":1})"), std::string::npos) << sent.payload;
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/second");
}

// The caller (the UI thread, in the window) never waits for the load: even a refusal is
// answered from the loading thread.
TEST(curl_loading, the_caller_does_not_load_libcurl) {
  std::ostringstream log_text;
  logger log(log_text);
  upload_staging staging;
  command_handler handler(log, staging, "libvelmora-absent-curl.so.4");
  std::promise<std::thread::id> answered;
  const std::string args =
      R"({"request":{"url":"http://127.0.0.1:9/","method":"get","headers":{},"params":{},"data":null}})";
  ASSERT_TRUE(handler.handle(
      "api_request", args,
      {[&answered](command_outcome) { answered.set_value(std::this_thread::get_id()); }, {}, {}}));
  EXPECT_NE(answered.get_future().get(), std::this_thread::get_id());
}

TEST(curl_loading, every_command_that_came_while_it_loaded_is_sent_once) {
  loopback_server server([](const recorded_request&) { return json_response(R"({"ok":1})"); });
  std::ostringstream log_text;
  logger log(log_text);
  upload_staging staging;
  command_handler handler(log, staging, VELMORA_SYSTEM_CURL_PATH);
  constexpr int calls = 20;
  std::vector<std::promise<command_outcome>> settled(calls);
  for (int i = 0; i < calls; ++i) {
    const std::string args = R"({"request":{"url":")" + server.url("/" + std::to_string(i)) +
                             R"(","method":"get","headers":{},"params":{},"data":null}})";
    ASSERT_TRUE(handler.handle(
        "api_request", args,
        {[&settled, i](command_outcome reply) { settled[i].set_value(std::move(reply)); },
         {},
         {}}));
  }
  for (auto& outcome : settled) EXPECT_TRUE(outcome.get_future().get().is_resolved);
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(calls));
}

}  // namespace
}  // namespace velmora::testing
