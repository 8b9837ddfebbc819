/*
 * Drives desktop_attention through its two entrances: take, for a request from the page, and
 * activate, for a click on a notification. The backend here writes each call down instead of
 * touching a desktop, and the fixture collects page statements and debug lines in vectors beside
 * it. Most checks compare the recorded list of calls, so a call that is missing, extra or out of
 * order fails them. The text helpers notification_text and escaped_body_markup are also tested
 * directly, without the fixture.
 */
#include "shell/desktop_attention.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "shell/shell_requests.hpp"

namespace velmora::shell {
namespace {

// Records what the page's calls asked of the platform, in order.
class recording_backend final : public attention_backend {
 public:
  // The whole notification goes into shown but only its tag into calls, so checks on texts read
  // shown and checks on order read calls.
  void show_notification(const desktop_notification& notification) override {
    shown.push_back(notification);
    calls.push_back("show " + notification.tag);
  }
  void withdraw_notification(const std::string& tag) override {
    calls.push_back("withdraw " + tag);
  }
  void set_window_title(const std::string& title) override { calls.push_back("title " + title); }
  void set_launcher_count(std::uint64_t count) override {
    calls.push_back("badge " + std::to_string(count));
  }
  void raise_window() override { calls.push_back("raise"); }

  std::vector<desktop_notification> shown;
  std::vector<std::string> calls;
};

class attention_test : public testing::Test {
 protected:
  // Builds the JSON argument the page would send. The ASSERT leaves only this helper when it
  // fails, so the calling test runs on with a failure recorded. dump() throws on text that is not
  // valid UTF-8, so pass only valid strings.
  void notify(const std::string& tag, const std::string& title = "Alice",
              const std::string& body = "hello") {
    const nlohmann::json argument = {{"tag", tag}, {"title", title}, {"body", body}};
    ASSERT_TRUE(attention.take(shell_requests::notify, argument.dump()));
  }

  recording_backend backend;
  std::vector<std::string> page_statements;
  std::vector<std::string> debug_lines;
  // Declared after the backend and both vectors: members are built in order and destroyed in
  // reverse, so what the object and its callbacks refer to exists for its whole life.
  desktop_attention attention{
      backend, "velmora",
      [this](const std::string& statement) { page_statements.push_back(statement); },
      [this](std::string_view line) { debug_lines.emplace_back(line); }};
};

TEST_F(attention_test, routes_the_three_calls_and_leaves_other_requests_alone) {
  notify("1:u1", "Alice", "lunch?");
  EXPECT_TRUE(attention.take(shell_requests::set_unread_count, "3"));
  EXPECT_TRUE(attention.take(shell_requests::withdraw_notification, "\"1:u1\""));
  // The result tells whether the kind belongs to this class, not whether the argument was good: a
  // malformed argument of a known kind still gives true. Kinds are matched with regard to case, so
  // "Notify" is left to others.
  EXPECT_FALSE(attention.take(shell_requests::screenshot, ""));
  EXPECT_FALSE(attention.take("Notify", "{}"));

  EXPECT_EQ(backend.calls, (std::vector<std::string>{"show 1:u1", "title (3) velmora", "badge 3",
                                                     "withdraw 1:u1"}));
  ASSERT_EQ(backend.shown.size(), 1u);
  EXPECT_EQ(backend.shown[0].title, "Alice");
  EXPECT_EQ(backend.shown[0].body, "lunch?");
  EXPECT_TRUE(debug_lines.empty());
}

TEST_F(attention_test, the_title_and_badge_follow_the_unread_total) {
  // Six totals make four pairs of calls: the second "3" and the second "0" change nothing. Zero
  // takes the number out of the title but is still sent to the badge as 0.
  for (const auto* count : {"3", "3", "12", "0", "0", "1"}) {
    attention.take(shell_requests::set_unread_count, count);
  }
  // An unchanged total is not sent again.
  EXPECT_EQ(backend.calls, (std::vector<std::string>{
                               "title (3) velmora", "badge 3", "title (12) velmora", "badge 12",
                               "title velmora", "badge 0", "title (1) velmora", "badge 1"}));
}

TEST_F(attention_test, bad_arguments_are_ignored_with_a_debug_line) {
  // A count has to be a non-negative whole number written as JSON, so "1e300" and a quoted "3"
  // both fail. A notification needs three string fields, a tag without control characters and a
  // title with something left once those are dropped. The 300-character tag and the
  // 100,000-character body are refused outright, unlike a body slightly over
  // notification_body_limit, which is shortened.
  const std::vector<std::pair<std::string_view, std::string>> ignored{
      {shell_requests::set_unread_count, "-1"},
      {shell_requests::set_unread_count, "2.5"},
      {shell_requests::set_unread_count, "\"3\""},
      {shell_requests::set_unread_count, "null"},
      {shell_requests::set_unread_count, "1e300"},
      {shell_requests::set_unread_count, ""},
      {shell_requests::notify, R"({"tag":"1:u1","title":"Alice"})"},
      {shell_requests::notify, R"({"tag":"1:u1","title":7,"body":"x"})"},
      {shell_requests::notify, R"({"tag":"","title":"Alice","body":"x"})"},
      {shell_requests::notify, R"({"tag":"1:u\n1","title":"Alice","body":"x"})"},
      {shell_requests::notify, R"({"tag":"1:u1","title":"\u0007","body":"x"})"},
      {shell_requests::notify, R"(["1:u1","Alice","x"])"},
      {shell_requests::notify, R"({"tag":"1:u1","title":"Alice","body":"x")"},
      {shell_requests::notify, R"({"tag":"\ud800","title":"Alice","body":"x"})"},
      {shell_requests::notify, R"({"tag":"1:u1","title":"Alice","body":[[[[["x"]]]]]})"},
      {shell_requests::notify,
       "{\"tag\":\"" + std::string(300, 't') + "\",\"title\":\"A\",\"body\":\"\"}"},
      {shell_requests::notify,
       "{\"tag\":\"1:u1\",\"title\":\"A\",\"body\":\"" + std::string(100'000, 'b') + "\"}"},
      {shell_requests::withdraw_notification, "{\"tag\":\"1:u1\"}"},
  };
  for (const auto& [kind, argument] : ignored) {
    // Cleared for each case so that the size check below means one line per refusal, neither
    // silence nor a repeat.
    debug_lines.clear();
    EXPECT_TRUE(attention.take(kind, argument));
    EXPECT_EQ(debug_lines.size(), 1u) << kind << " " << argument.substr(0, 80);
  }
  EXPECT_TRUE(backend.calls.empty());
}

TEST_F(attention_test, texts_are_capped_by_characters_and_made_plain) {
  // Twenty characters too many, yet the result is limit - 1 letters plus the ellipsis: the
  // ellipsis takes up one place within the limit.
  const std::string long_name(notification_title_limit + 20, 'n');
  // Three bytes a character: a cut by bytes would split one.
  std::string long_body;
  for (std::size_t i = 0; i < notification_body_limit + 1; ++i) long_body += "消";
  notify("1:u1", long_name, long_body);
  // The two fields treat line breaks differently: in a title a newline or tab becomes a space,
  // while a body keeps its newlines. Other control characters vanish from the body without leaving
  // a space.
  notify("1:u2", "Bob\nand\tCarol", "first line\nsecond\x01 line\x7f");

  ASSERT_EQ(backend.shown.size(), 2u);
  EXPECT_EQ(backend.shown[0].title, std::string(notification_title_limit - 1, 'n') + "…");
  std::string cut_body;
  for (std::size_t i = 0; i < notification_body_limit - 1; ++i) cut_body += "消";
  EXPECT_EQ(backend.shown[0].body, cut_body + "…");
  EXPECT_EQ(backend.shown[1].title, "Bob and Carol");
  EXPECT_EQ(backend.shown[1].body, "first line\nsecond line");
}

TEST(notification_text, cuts_only_what_is_longer_than_the_limit) {
  // The limit counts code points, not bytes. "abcd" at 3 keeps two letters and the ellipsis, and
  // four emoji of four bytes each at 2 keep one emoji and the ellipsis. Text exactly at the limit
  // stays whole.
  const std::vector<std::tuple<std::string, std::size_t, std::string>> cases{
      {"abc", 3, "abc"},
      {"abcd", 3, "ab…"},
      {"日本語", 3, "日本語"},
      {"日本語です", 3, "日本…"},
      {"😀😀😀😀", 2, "😀…"},
      // Dropped control characters do not count, nor make a cut.
      {"ab\x01\x02", 2, "ab"},
      {"", 5, ""},
  };
  for (const auto& [text, limit, expected] : cases) {
    EXPECT_EQ(notification_text(text, limit, true), expected) << text;
  }
}

TEST(escaped_body_markup, turns_markup_characters_into_entities) {
  EXPECT_EQ(escaped_body_markup("<b>5 > 3 & 2 < 4</b> \"it's\""),
            "&lt;b&gt;5 &gt; 3 &amp; 2 &lt; 4&lt;/b&gt; \"it's\"");
  // Text that already looks like an entity is escaped again, so the reader sees the characters
  // that were sent and not what they would decode to.
  EXPECT_EQ(escaped_body_markup("&amp;"), "&amp;amp;");
  EXPECT_EQ(escaped_body_markup("<a href=\"http://x\">x</a><img src=x>"),
            "&lt;a href=\"http://x\"&gt;x&lt;/a&gt;&lt;img src=x&gt;");
}

TEST_F(attention_test, a_new_notification_with_a_tag_replaces_the_old_one) {
  notify("1:u1", "Alice", "one");
  notify("1:u1", "Alice", "two");
  // No withdrawal comes between the two: replacing the old notification is left to the backend,
  // which sees the same tag again.
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"show 1:u1", "show 1:u1"}));
  EXPECT_EQ(backend.shown.back().body, "two");
  attention.take(shell_requests::withdraw_notification, "\"1:u1\"");
  // Gone once: a second withdrawal, or one for a tag never shown, asks nothing of the desktop.
  attention.take(shell_requests::withdraw_notification, "\"1:u1\"");
  attention.take(shell_requests::withdraw_notification, "\"3:g9\"");
  EXPECT_EQ(backend.calls.back(), "withdraw 1:u1");
  EXPECT_EQ(backend.calls.size(), 3u);
}

TEST_F(attention_test, a_click_raises_the_window_and_tells_the_page_once) {
  // Holds what could end a JavaScript string or a script element early: quotes, a closing script
  // tag and U+2028, which older JavaScript engines treat as a line break inside a string literal.
  const std::string hostile = "1:');alert(1);//\u2028</script>\"";
  notify(hostile);
  attention.activate(hostile);
  // The first click uses the tag up, so this one neither raises the window nor reaches the page.
  attention.activate(hostile);

  EXPECT_EQ(backend.calls, (std::vector<std::string>{"show " + hostile, "raise"}));
  ASSERT_EQ(page_statements.size(), 1u);
  // The tag reaches the page as a JSON string of ASCII characters, whatever it holds.
  EXPECT_EQ(page_statements[0],
            "window.__velmoraShell && window.__velmoraShell.deliverNotificationActivation("
            "\"1:');alert(1);//\\u2028</script>\\\"\");");
}

TEST_F(attention_test, a_click_on_a_tag_not_on_the_desktop_is_ignored) {
  notify("1:u1");
  attention.take(shell_requests::withdraw_notification, "\"1:u1\"");
  attention.activate("1:u1");
  attention.activate("1:somebody-else");
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"show 1:u1", "withdraw 1:u1"}));
  EXPECT_TRUE(page_statements.empty());
}

TEST_F(attention_test, the_oldest_notification_makes_way_beyond_the_limit) {
  // The bound is inclusive, so one more than the limit is shown. The last one pushes out 1:u0, and
  // the withdrawal is sent before the new notification.
  for (std::size_t i = 0; i <= live_notification_limit; ++i) notify("1:u" + std::to_string(i));
  EXPECT_EQ(backend.calls[backend.calls.size() - 2], "withdraw 1:u0");
  EXPECT_EQ(backend.calls.back(), "show 1:u" + std::to_string(live_notification_limit));
  // A tag shown again counts as new, so the next to go is the second oldest.
  notify("1:u1");
  // Showing 1:u1 again kept the number of live tags at the limit and moved that tag to the newest
  // place. This new tag therefore pushes out 1:u2.
  notify("1:extra");
  EXPECT_EQ(backend.calls[backend.calls.size() - 2], "withdraw 1:u2");
  // A tag that was pushed out is forgotten as well as withdrawn, so a late click on it does
  // nothing.
  attention.activate("1:u0");
  EXPECT_TRUE(page_statements.empty());
}

}  // namespace
}  // namespace velmora::shell
