/*
 * Stores messages through live IM sessions and checks what searchMessages returns for them: which
 * messages a user may find, how keywords match, which arguments are refused, and whether the index
 * is filled again at start. The fixture gives each test a fresh devstack, so messages of one test
 * cannot turn up in another. Most checks reduce an answer to its texts and compare those with the
 * expected ones, while refusals are checked by error code.
 */
#include <gtest/gtest.h>

#include <set>

#include "im_test_fixture.hpp"

namespace velmora::devstack::testing {
namespace {

using enum conversation_type;

class search_test : public im_test_fixture {
 protected:
  // Takes the message type and content as given, where im_client::send_text sends plain text. The
  // static counter yields "search-1", "search-2" and so on across the tests of a process;
  // send_text starts its ids with "c", so the two cannot collide.
  static json send(im_client& client, conversation_type type, const std::string& target,
                   const std::string& message_type, const json& content) {
    static int next = 0;
    return client.call("sendMessage", {{"conversationType", static_cast<int>(type)},
                                       {"targetId", target},
                                       {"messageType", message_type},
                                       {"content", content},
                                       {"clientId", "search-" + std::to_string(++next)}});
  }
  // The searchable text of each found message, in the order found.
  static std::vector<std::string> texts_of(const json& answer) {
    std::vector<std::string> texts;
    // A file message is known by its "name"; others are read from "content". One of the two must
    // be present, because operator[] on a const json needs an existing key. For a reference
    // message this gives its own text, "agreed", and not the quoted one.
    for (const auto& message : answer["result"]["messages"]) {
      const auto& content = message["content"];
      texts.push_back(content.contains("name") ? content["name"].get<std::string>()
                                               : content["content"].get<std::string>());
    }
    return texts;
  }
};

// Mateo (u1004) is in g2001 and g2002; he leaves g2002 after a message there.
TEST_F(search_test, finds_only_what_the_user_may_read_newest_first) {
  auto mateo = connected("mateo@velmora.example");
  auto shuyao = connected("13800138001");             // u1001
  auto zihang = connected("zihang@velmora.example");  // u1002
  auto ingrid = connected("ingrid@velmora.example");  // u1006

  mateo->send_text(private_chat, "u1001", "zebra own private");
  ingrid->send_text(private_chat, "u1004", "zebra received private");
  // Mateo is neither sender nor receiver here, so this one must stay out of his results.
  shuyao->send_text(private_chat, "u1002", "zebra between others");
  zihang->send_text(group, "g2002", "zebra in the group he left");
  shuyao->send_text(group, "g2001", "zebra in his group");
  send(*shuyao, group, "g2001", "RC:FileMsg", {{"name", "zebra-plan.pdf"}, {"size", 10}});
  // The word stands in the quoted text alone, so finding this message proves that quotes are
  // searched along with the reply.
  send(*zihang, group, "g2001", "RC:ReferenceMsg",
       {{"content", "agreed"},
        {"referMsg", {{"content", "a quoted zebra"}, {"messageType", "RC:TxtMsg"}}}});
  send(*zihang, group, "g2001", "RC:ImgMsg", {{"content", "zebra"}});  // no searchable text
  auto recalled = shuyao->send_text(group, "g2001", "zebra recalled");
  ASSERT_EQ(shuyao->call("recallMessage",
                         {{"messageUId", recalled["result"]["message"]["messageUId"]}})["ok"],
            true);
  auto deleted = mateo->send_text(private_chat, "u1001", "zebra deleted by him");
  ASSERT_EQ(mateo->call("deleteMessages",
                        {{"conversationType", 1},
                         {"targetId", "u1001"},
                         {"messageUIds", {deleted["result"]["message"]["messageUId"]}}})["ok"],
            true);
  // Leaving goes through the HTTP API, which needs its own login. It comes after the g2002 message
  // was sent, so that message is one he could read before and may not find now.
  business_client mateo_business(stack_.business_port());
  mateo_business.login_email("mateo@velmora.example", std::string(demo_password_text));
  ASSERT_EQ(mateo_business.post("/group/quit", {{"groupId", "g2002"}})["code"], 200);

  // The upper-case keyword has to match lower-case text. Ten messages were sent and five remain,
  // in reverse order of sending; the chat between others, the group he left, the image, the
  // recalled and the deleted message drop out.
  auto found = mateo->call("searchMessages", {{"keyword", "ZEBRA"}});
  EXPECT_EQ(texts_of(found),
            (std::vector<std::string>{"agreed", "zebra-plan.pdf", "zebra in his group",
                                      "zebra received private", "zebra own private"}));
  EXPECT_EQ(found["result"]["hasMore"], false);
  // Deleting hides it from him only.
  auto hers = texts_of(shuyao->call("searchMessages", {{"keyword", "deleted by"}}));
  EXPECT_EQ(hers, std::vector<std::string>{"zebra deleted by him"});

  // One conversation, named from the viewer's side.
  auto private_only = mateo->call(
      "searchMessages", {{"keyword", "zebra"}, {"conversationType", 1}, {"targetId", "u1006"}});
  EXPECT_EQ(texts_of(private_only), std::vector<std::string>{"zebra received private"});
  EXPECT_EQ(private_only["result"]["messages"][0]["targetId"], "u1006");
  // A group he does not belong to answers 4030, an id without a group 4040, so a client can tell
  // the two apart.
  EXPECT_EQ(mateo->call("searchMessages", {{"keyword", "zebra"},
                                           {"conversationType", 3},
                                           {"targetId", "g2002"}})["error"]["code"],
            4030);
  EXPECT_EQ(mateo->call("searchMessages", {{"keyword", "zebra"},
                                           {"conversationType", 3},
                                           {"targetId", "g9999"}})["error"]["code"],
            4040);

  // Paging: `before` continues below the last message of a page.
  auto first = mateo->call("searchMessages", {{"keyword", "zebra"}, {"count", 2}});
  EXPECT_EQ(texts_of(first), (std::vector<std::string>{"agreed", "zebra-plan.pdf"}));
  EXPECT_EQ(first["result"]["hasMore"], true);
  // Index 1 is the last message of the two-message page, "zebra-plan.pdf". The bound excludes it,
  // so 5 - 2 = 3 messages are left, and a count of 100 takes them all with nothing more to come.
  auto rest =
      mateo->call("searchMessages", {{"keyword", "zebra"},
                                     {"count", 100},
                                     {"before", first["result"]["messages"][1]["messageId"]}});
  EXPECT_EQ(texts_of(rest).size(), 3u);
  EXPECT_EQ(rest["result"]["hasMore"], false);
}

TEST_F(search_test, keywords_are_literal_text_and_short_words_are_found) {
  // u1003 and u1005 share no demo messages: this conversation holds exactly these texts.
  auto client = connected("jiayi@velmora.example");
  // Some texts are near misses for others: "1000 more" would match "0%" if the percent sign were a
  // wildcard, and "你们好" holds both characters of "你好" but not side by side.
  const std::vector<std::string> texts{
      "say \"hi\" now", "a*b star",  "x OR y",    "NEAR(a b) call", "-minus sign",    "body:colon",
      "100% sure",      "1000 more", "a_b under", "back\\slash",    "今天你好吗朋友", "你们好"};
  for (const auto& text : texts) client->send_text(private_chat, "u1005", text);

  struct keyword_case {
    std::string keyword;
    std::set<std::string> found;
  };
  // Quotes, *, OR and NEAR are operators in full-text queries, and % and _ are wildcards in SQL
  // LIKE; here each must match as typed. "OR" also finds "1000 more" because case is ignored and
  // "more" contains "or". Spaces around a keyword are trimmed, and a single character is enough to
  // search for.
  const std::vector<keyword_case> cases{
      {"\"hi\"", {"say \"hi\" now"}},
      {"\"", {"say \"hi\" now"}},
      {"*", {"a*b star"}},
      {"a*b", {"a*b star"}},
      {"OR", {"x OR y", "1000 more"}},
      {"NEAR(", {"NEAR(a b) call"}},
      {"-minus", {"-minus sign"}},
      {"body:", {"body:colon"}},
      {"%", {"100% sure"}},
      {"0%", {"100% sure"}},
      {"_", {"a_b under"}},
      {"\\", {"back\\slash"}},
      {"你好", {"今天你好吗朋友"}},
      {"  你好吗 ", {"今天你好吗朋友"}},
      {"好", {"今天你好吗朋友", "你们好"}},
      {"nothing here", {}},
  };
  for (const auto& [keyword, expected] : cases) {
    auto answer = client->call(
        "searchMessages", {{"keyword", keyword}, {"conversationType", 1}, {"targetId", "u1005"}});
    ASSERT_EQ(answer["ok"], true) << keyword << answer.dump();
    auto found = texts_of(answer);
    // Compared as sets, since this test is about which texts match and not about their order.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected) << keyword;
  }
}

TEST_F(search_test, refuses_malformed_arguments) {
  auto client = connected("13800138001");
  // Blank text counts as empty, and 101 characters is one over the limit. The explicit length 3
  // keeps the NUL inside the string, where a plain literal would end at "a". A conversation needs
  // both its type and its target, so either one alone is refused.
  const std::vector<json> refused{
      json::object(),
      {{"keyword", ""}},
      {{"keyword", " \t "}},
      {{"keyword", std::string(101, 'a')}},
      {{"keyword", 7}},
      {{"keyword", std::string("a\0b", 3)}},
      {{"keyword", "abc"}, {"conversationType", 1}},
      {{"keyword", "abc"}, {"targetId", "u1002"}},
      {{"keyword", "abc"}, {"before", "soon"}},
  };
  for (const auto& args : refused) {
    EXPECT_EQ(client->call("searchMessages", args)["error"]["code"], 400) << args.dump();
  }
  // A hundred characters is the limit, counted as characters rather than bytes.
  std::string hundred;
  // The character takes three bytes in UTF-8, so the keyword is 300 bytes long at 100 characters
  // and would fail a limit counted in bytes.
  for (int i = 0; i < 100; ++i) hundred += "好";
  EXPECT_EQ(client->call("searchMessages", {{"keyword", hundred}})["ok"], true);
}

TEST_F(search_test, a_database_made_before_the_index_gets_it_filled_at_start) {
  auto client = connected("13800138001");
  client->send_text(private_chat, "u1002", "written before the index existed");
  client.reset();
  // Dropping the table leaves the data as it was before the index existed. The restart keeps the
  // data directory and does not seed, so the text found afterwards must have been indexed from the
  // stored message.
  stack_.on_service_thread(
      [](devstack& services) { services.database().db.exec("DROP TABLE message_text"); });
  stack_.restart();
  auto again = connected("13800138001");
  EXPECT_EQ(texts_of(again->call("searchMessages", {{"keyword", "before the index"}})),
            std::vector<std::string>{"written before the index existed"});
}

}  // namespace
}  // namespace velmora::devstack::testing
