/*
 * Exercises the devstack's helpers directly, without starting a service. The parsing and masking
 * helpers are pure calls checked against literal inputs and results, often in a table whose row is
 * printed on failure. The form tests share `read_form`, which turns the reader's callbacks into a
 * list of names and contents. The last two tests depend on order instead: one on what is queued on
 * a single pool thread, the other on which check objects are alive at each question. The
 * descriptor test changes a limit of the whole process and puts it back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/descriptor_limit.hpp"
#include "app/options.hpp"
#include "business/sign_in_throttle.hpp"
#include "common/json_guard.hpp"
#include "common/log.hpp"
#include "common/off_thread.hpp"
#include "files/multipart.hpp"
#include "net/http_util.hpp"

namespace velmora::devstack {
namespace {

TEST(cookie_value, is_lenient_about_the_separators) {
  struct cookie_case {
    std::string header;
    std::optional<std::string> value;
  };
  // The value ends at the first semicolon, with or without a space after it, so the date fragment
  // never becomes part of it. Surrounding quotes are dropped. The name has to match from its
  // start: `xrong_auth_cookie` contains the wanted name but yields nothing.
  const std::vector<cookie_case> cases{
      {"rong_auth_cookie=abc", "abc"},
      {"rong_auth_cookie=abc;21 Dec 2026 05:04:00 GMT;", "abc"},
      {"rong_auth_cookie=abc; 21 Dec 2026 05:04:00 GMT;", "abc"},
      {"a=1;rong_auth_cookie=\"abc\"", "abc"},
      {"xrong_auth_cookie=abc", std::nullopt},
      {"", std::nullopt},
      {";;;", std::nullopt},
  };
  for (const auto& [header, value] : cases) {
    EXPECT_EQ(cookie_value(header, "rong_auth_cookie"), value) << header;
  }
}

TEST(mask_query, hides_secret_parameters) {
  EXPECT_EQ(mask_query("/user/qrcode/check?tempToken=abc&x=1"),
            "/user/qrcode/check?tempToken=***&x=1");
  EXPECT_EQ(mask_query("/plain"), "/plain");
  // The name is compared in decoded form, since `to%6Ben` spells `token`, yet the output keeps the
  // original spelling. A parameter without `=` passes through.
  EXPECT_EQ(mask_query("/x?to%6Ben=abc&flag"), "/x?to%6Ben=***&flag");
  // A malformed escape makes the whole query give way to `***`, the parameter's name included.
  EXPECT_EQ(mask_query("/x?token=%zz"), "/x?***");
}

TEST(raise_descriptor_limit, lifts_the_soft_limit_to_the_hard_one) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // The minimum keeps the soft limit from exceeding the hard one, which setrlimit would refuse.
  // With a hard limit above 256 this leaves a gap for the call below to close.
  rlimit lowered{std::min<rlim_t>(before.rlim_max, 256), before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  auto raised = raise_descriptor_limit();
  rlimit after{};
  getrlimit(RLIMIT_NOFILE, &after);
  // Restored before the expectations, because the limit belongs to the process and later tests run
  // under it too.
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(after.rlim_cur, after.rlim_max);
  EXPECT_EQ(static_cast<rlim_t>(raised), after.rlim_cur);
}

TEST(request_target, splits_and_decodes) {
  // The escape is decoded, the empty segment between the two slashes is dropped and the query is
  // cut off.
  EXPECT_EQ(path_segments("/file/a%20b//c?x=1"), (std::vector<std::string>{"file", "a b", "c"}));
  EXPECT_TRUE(path_segments("/bad%zz").empty());
  // Covers four rules at once: `%2B` stays a plus while a bare `+` becomes a space, the first of
  // two equal names wins, and a parameter with an empty name is left out. That leaves two entries.
  auto query = query_parameters("/q?tempToken=a%2Bb&name=x+y&tempToken=second&=skipped");
  EXPECT_EQ(query["tempToken"], "a+b");
  EXPECT_EQ(query["name"], "x y");
  EXPECT_EQ(query.size(), 2u);
  // Escaping works on UTF-8 bytes, so `é` becomes two escapes; the slash is escaped as well, and
  // `~` is left alone.
  EXPECT_EQ(percent_encode("a b/é~"), "a%20b%2F%C3%A9~");
}

TEST(parse_options, reads_the_command_line) {
  auto options = parse_options({"--data", "d", "--im-port", "9", "--seed", "demo"}, "key");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->im_port, 9);
  EXPECT_EQ(options->business_port, 8080);
  EXPECT_TRUE(options->is_seeding_demo);
  EXPECT_EQ(options->app_key, "key");
  // In order: the data directory is not given, an option lacks its value, a port exceeds 65535, a
  // seed name is unknown, and an option is unknown.
  for (const auto& bad :
       std::vector<std::vector<std::string_view>>{{},
                                                  {"--data"},
                                                  {"--data", "d", "--im-port", "70000"},
                                                  {"--data", "d", "--seed", "x"},
                                                  {"--data", "d", "--what", "1"}}) {
    EXPECT_FALSE(parse_options(bad, "key").has_value());
  }
}

// The parts and data a reader yields, the body fed in pieces of `piece` bytes.
result<std::vector<std::pair<std::string, std::string>>> read_form(std::string_view content_type,
                                                                   std::string_view body,
                                                                   std::size_t piece) {
  std::vector<std::pair<std::string, std::string>> parts;
  multipart_reader reader(content_type, {[&](const form_part_header& part) -> result<void> {
                                           parts.emplace_back(part.name, "");
                                           return {};
                                         },
                                         [&](std::string_view data) -> result<void> {
                                           // Appends, because one part's data may arrive in
                                           // several calls. It relies on the header callback
                                           // having run first, as `back()` needs an element.
                                           parts.back().second += data;
                                           return {};
                                         }});
  // `piece` must not be zero, or the loop would not advance. `substr` shortens the last piece, and
  // an empty body skips the loop, leaving the verdict to `finish`.
  for (std::size_t at = 0; at < body.size(); at += piece) {
    if (auto fed = reader.feed(body.substr(at, piece)); !fed) return std::unexpected(fed.error());
  }
  if (auto done = reader.finish(); !done) return std::unexpected(done.error());
  return parts;
}

TEST(multipart_reader, rejects_broken_forms) {
  // The bodies are empty, cut off inside the headers, lacking a closing delimiter, and carrying
  // junk after the delimiter. The error may come from `feed` or from `finish`; `read_form` passes
  // on either.
  for (std::string_view body :
       {"", "--b\r\nno end of headers", "--b\r\n\r\nunterminated", "--b junk"}) {
    EXPECT_FALSE(read_form("multipart/form-data; boundary=b", body, 64).has_value()) << body;
  }
}

TEST(multipart_reader, finds_parts_split_anywhere) {
  // The second part's content imitates a delimiter: `\r\n--x` differs from `\r\n--b` only in its
  // last byte, and the final `\r\n-` breaks off early. A reader that holds back a possible
  // delimiter must give these bytes back as data.
  const std::string body =
      "preamble\r\n--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"x\"\r\n\r\n\r\n--x\r\n-"
      "\r\n--b--\r\nepilogue";
  // Every piece size puts the delimiters across piece boundaries somewhere.
  for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 64u}) {
    auto parts = read_form("multipart/form-data; boundary=\"b\"", body, piece);
    ASSERT_TRUE(parts.has_value()) << piece;
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].first, "a");
    EXPECT_EQ((*parts)[0].second, "1");
    EXPECT_EQ((*parts)[1].second, "\r\n--x\r\n-") << piece;
  }
  // Without a boundary parameter, the first line names it.
  auto bare = read_form("multipart/form-data", body.substr(10), 4);
  // The ten bytes cut off are `preamble` and its line break, so this body begins with the
  // delimiter line itself.
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->size(), 2u);
}

TEST(json_guard, refuses_deep_nesting_and_repairs_lone_surrogates) {
  // Depth 64 is the last one accepted. The next case has no closing brackets, so depth is judged
  // from the openings alone, before the text is known to be valid JSON.
  EXPECT_FALSE(is_too_deep(std::string(64, '[') + std::string(64, ']')));
  EXPECT_TRUE(is_too_deep(std::string(65, '[')));
  EXPECT_FALSE(is_too_deep("\"" + std::string(1000, '[') + "\""));  // inside a string
  EXPECT_TRUE(is_too_deep("\"\\\"\"" + std::string(65, '{')));      // after an escaped quote
  struct repair {
    std::string text;
    std::string expected;
    bool is_changed;
  };
  for (const auto& [text, expected, is_changed] :
       std::vector<repair>{{R"({"a":"\ud83d"})", R"({"a":"\ufffd"})", true},
                           {R"({"a":"x\udc00y"})", R"({"a":"x\ufffdy"})", true},
                           {R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})", false},
                           {R"({"a":"\\ud83d"})", R"({"a":"\\ud83d"})", false},
                           {R"({"a":"\ud83d\u0041"})", R"({"a":"\ufffd\u0041"})", true}}) {
    std::string repaired = text;
    EXPECT_EQ(replace_lone_surrogates(repaired), is_changed) << text;
    EXPECT_EQ(repaired, expected);
  }
  EXPECT_EQ(shallow_members(R"({"id":7,"args":[[[[1]]]]})")["id"], 7);
}

// g++ 12 loses a coroutine lambda's captures, so the coroutines here are plain functions.
asio::awaitable<void> ask_then_answer(asio::thread_pool& pool, std::promise<void>& answered,
                                      std::shared_future<void> answer,
                                      std::atomic<bool>& is_answer_seen_first) {
  // Named, not temporaries in the co_await: g++ 12 destroys such temporaries twice.
  auto ask = [&pool, answer, &is_answer_seen_first] {
    // Queued while this work runs: ahead of whatever its end puts on the pool.
    asio::post(pool, [answer, &is_answer_seen_first] {
      // The time-out turns a wrong order into a failed expectation rather than a hang: if the
      // result had to queue behind this task, `answered` would stay unset and the wait would end
      // with false.
      is_answer_seen_first = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    return 7;
  };
  int value = co_await run_off_thread(pool, std::move(ask));
  EXPECT_EQ(value, 7);
  // Has to come before the next `run_off_thread`, whose work needs the one pool thread that the
  // waiting task is holding.
  answered.set_value();
  auto fail = []() -> int { throw std::runtime_error("no"); };
  auto thrown = co_await run_off_thread(pool, std::move(fail));
  // Reached only if the exception got lost; otherwise it leaves the coroutine here and arrives in
  // the completion handler given to `co_spawn`.
  ADD_FAILURE() << "no exception, but " << thrown;
}

// The caller gets its result while later work still waits on the one pool thread, and an
// exception from the work reaches the caller.
TEST(run_off_thread, answers_before_the_work_queued_after_it) {
  asio::io_context io;
  // One thread is essential: with a second, a result sent through the pool could overtake the
  // waiting task and the test would prove nothing.
  asio::thread_pool pool(1);
  std::promise<void> answered;
  std::atomic<bool> is_answer_seen_first{false};
  std::exception_ptr ended;
  asio::co_spawn(
      io, ask_then_answer(pool, answered, answered.get_future().share(), is_answer_seen_first),
      [&](std::exception_ptr error) { ended = error; });
  io.run();
  // The pool's tasks refer to locals of this test, so they must have finished before the flag is
  // read and the locals go away.
  pool.join();
  EXPECT_TRUE(is_answer_seen_first.load());
  // Stops the test on a null pointer, which `rethrow_exception` does not accept.
  ASSERT_TRUE(ended);
  EXPECT_THROW(std::rethrow_exception(ended), std::runtime_error);
}

// Guesses sent in parallel must not all pass before the first of them has failed.
TEST(sign_in_throttle, counts_running_checks_against_the_limits) {
  sign_in_throttle throttle({.max_failures_per_account = 3, .max_failures_per_client = 5});
  // The clock value is passed in and stays the same throughout, so no answer changes through time
  // passing.
  std::int64_t now = 1'000'000;
  {
    // Each object counts as a running check while it lives; leaving this block ends them together.
    std::vector<std::unique_ptr<sign_in_throttle::running_check>> running;
    for (int i = 0; i < 3; ++i) {
      ASSERT_FALSE(throttle.wait_ms("u1", "peer", now));
      running.push_back(std::make_unique<sign_in_throttle::running_check>(throttle, "u1", "peer"));
    }
    EXPECT_TRUE(throttle.wait_ms("u1", "peer", now));
    EXPECT_TRUE(throttle.wait_ms("u1", "other peer", now));   // the account is at its limit
    EXPECT_FALSE(throttle.wait_ms("u2", "other peer", now));  // others are not
    running.push_back(std::make_unique<sign_in_throttle::running_check>(throttle, "u2", "peer"));
    // With three checks for `u1` and one for `u2`, this is the client's fifth. An empty account
    // name still counts against the client, which is why the unused `u3` is refused next.
    running.push_back(std::make_unique<sign_in_throttle::running_check>(throttle, "", "peer"));
    EXPECT_TRUE(throttle.wait_ms("u3", "peer", now));  // the client is at its limit
  }
  // Checks that ended without a failure leave nothing behind.
  EXPECT_FALSE(throttle.wait_ms("u1", "peer", now));
  // One recorded failure plus two running checks reach the account's limit of three.
  throttle.record_failure("u1", "peer", now);
  sign_in_throttle::running_check first(throttle, "u1", "peer");
  // One failure and one running check make two, still below three; the second check below tips it.
  EXPECT_FALSE(throttle.wait_ms("u1", "peer", now));
  sign_in_throttle::running_check second(throttle, "u1", "peer");
  EXPECT_TRUE(throttle.wait_ms("u1", "peer", now));
}

}  // namespace
}  // namespace velmora::devstack
