/*
 * Tests the business HTTP service against a running devstack with its demo data: sign-in,
 * sessions, profiles, groups and sign-out, together with their effect on the IM service. Replies
 * are judged mainly by the code inside the JSON envelope, and less often by the HTTP status. Tests
 * on the business_test fixture share one instance per suite, so each signs in for itself and
 * leaves users and groups as they were. Tests that change memberships, trip the throttle or block
 * the hashing threads start an instance of their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <future>
#include <regex>
#include <thread>

#include "test_support.hpp"

namespace velmora::devstack::testing {
namespace {

const std::string password(demo_password_text);

class business_test : public ::testing::Test {
 protected:
  // Runs once for each suite, so business_test and the derived sign_in_test each get a fresh
  // instance although they share the static pointer.
  static void SetUpTestSuite() { stack_ = std::make_unique<running_devstack>(); }
  static void TearDownTestSuite() { stack_.reset(); }
  static unsigned short port() { return stack_->business_port(); }
  // An @ in the login picks the email endpoint, anything else the phone one. The check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  static business_client signed_in(const std::string& login) {
    business_client client(port());
    auto reply = login.find('@') != std::string::npos ? client.login_email(login, password)
                                                      : client.login_phone(login, password);
    EXPECT_EQ(reply["code"], 200) << reply.dump();
    return client;
  }
  static inline std::unique_ptr<running_devstack> stack_;
};

// One request and the envelope code it must get.
struct sign_in_case {
  std::string path;
  json body;
  int code;
};

class sign_in_test : public business_test, public ::testing::WithParamInterface<sign_in_case> {};

TEST_P(sign_in_test, answers_with_the_expected_code) {
  const auto& param = GetParam();
  auto reply = http_call(port(), http::verb::post, param.path, param.body.dump());
  auto envelope = reply.envelope();
  // Has to stop the test here, since the lines below index into the envelope as an object.
  ASSERT_TRUE(envelope.is_object()) << reply.body;
  EXPECT_EQ(envelope["code"], param.code) << reply.body;
  EXPECT_TRUE(envelope.contains("message"));
  if (param.code == 200) {
    EXPECT_TRUE(envelope["result"]["id"].is_string());
    EXPECT_EQ(envelope["result"]["token"].get<std::string>().size(), 64u);
    // The cookie the client parses: the pair, a path, an Expires date with weekday, HttpOnly.
    static const std::regex cookie(
        "^rong_auth_cookie=[0-9a-f]{64}; Path=/; Expires=[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} "
        "\\d{4} \\d{2}:\\d{2}:\\d{2} GMT; HttpOnly$");
    EXPECT_TRUE(std::regex_match(reply.headers["set-cookie"], cookie))
        << reply.headers["set-cookie"];
  } else {
    // A refused sign-in must not hand out a cookie.
    EXPECT_FALSE(reply.headers.contains("set-cookie"));
  }
}

// Both endpoints are held to the same codes: 200 for a match, 1001 for a known account with a
// wrong password, 1000 for an unknown account and 400 for a body that is not usable, such as a
// number as phone, an array or a missing email. Two cases check leniency: region "+86" works like
// "86", and the email matches in another letter case.
INSTANTIATE_TEST_SUITE_P(
    cases, sign_in_test,
    ::testing::Values(
        sign_in_case{"/user/login",
                     {{"region", "86"}, {"phone", "13800138001"}, {"password", password}},
                     200},
        sign_in_case{"/user/login",
                     {{"region", "+86"}, {"phone", "13800138005"}, {"password", password}},
                     200},
        sign_in_case{"/user/login",
                     {{"region", "86"}, {"phone", "13800138001"}, {"password", "wrong"}},
                     1001},
        sign_in_case{"/user/login",
                     {{"region", "86"}, {"phone", "19900000000"}, {"password", password}},
                     1000},
        sign_in_case{
            "/user/login", {{"region", "86"}, {"phone", 138}, {"password", password}}, 400},
        sign_in_case{"/user/login", json::array(), 400},
        sign_in_case{"/user/email_login",
                     {{"region", "86"},
                      {"phone", ""},
                      {"email", "Mateo@velmora.example"},
                      {"password", password}},
                     200},
        sign_in_case{
            "/user/email_login", {{"email", "mateo@velmora.example"}, {"password", "nope"}}, 1001},
        sign_in_case{"/user/email_login",
                     {{"email", "nobody@velmora.example"}, {"password", password}},
                     1000},
        sign_in_case{"/user/email_login", {{"password", password}}, 400}));

// Bodies that cannot be parsed still have to be answered in the envelope, so that a client can
// read the reason.
TEST_F(business_test, malformed_and_huge_bodies_get_an_envelope) {
  auto broken = http_call(port(), http::verb::post, "/user/login", "{\"phone\":");
  EXPECT_EQ(broken.envelope()["code"], 400);
  // Two megabytes is over the accepted body size; here the HTTP status has to say 413 as well as
  // the envelope.
  auto huge = http_call(port(), http::verb::post, "/user/login", std::string(2 * 1024 * 1024, 'x'));
  EXPECT_EQ(huge.envelope()["code"], 413);
  EXPECT_EQ(huge.status, 413u);
  // Balanced brackets, 100,000 deep: only the nesting is wrong with this body. The message check
  // below makes sure it was refused for its depth and not for some other error.
  auto deep =
      http_call(port(), http::verb::post, "/user/login",
                R"({"phone": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
  EXPECT_EQ(deep.envelope()["code"], 400);
  EXPECT_NE(deep.envelope()["message"].get<std::string>().find("deeper"), std::string::npos);
  // The service is still there.
  EXPECT_EQ(signed_in("13800138001").get("/user/u1002")["code"], 200);
}

// If two parties disagree on where a body ends, the rest can be read as a second request. The
// service must therefore refuse such a request and also close the connection, so that the leftover
// bytes are not parsed.
TEST_F(business_test, ambiguous_body_framing_is_refused_and_closed) {
  const std::string head = "POST /user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string body = R"({"phone": "1", "password": "x"})";
  for (const auto& framing : {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n",
                              "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n",
                              "Transfer-Encoding: gzip\r\nContent-Length: 5\r\n",
                              "Transfer-Encoding: gzip, chunked\r\n"}) {
    // The 0 line is a complete empty chunked body, so under the chunked reading the JSON after it
    // would be the start of another request.
    auto answer = raw_exchange(port(), head + framing + "\r\n0\r\n\r\n" + body);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << framing << answer.substr(0, 200);
    EXPECT_EQ(answer.find("<still open>"), std::string::npos) << framing;
  }
  // A lone chunked is fine.
  std::array<char, 16> size{};
  // Chunk sizes are written in hex: the body has 31 bytes, so the size line reads 1f.
  std::snprintf(size.data(), size.size(), "%zx", body.size());
  auto chunked =
      raw_exchange(port(), head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                               size.data() + "\r\n" + body + "\r\n0\r\n\r\n");
  // Looks at the HTTP status only, which shows that the body was read; whether the sign-in itself
  // succeeds is not checked here.
  EXPECT_TRUE(chunked.starts_with("HTTP/1.1 200")) << chunked.substr(0, 200);
}

TEST_F(business_test, session_rules) {
  auto client = signed_in("13800138001");
  const auto& cookie = client.cookie();
  struct cookie_case {
    std::string header;
    int code;
  };
  // The first three headers carry no valid session. The rest hold the real cookie and must work
  // whatever stands around it: a bare date after the value or another cookie before it.
  const std::vector<cookie_case> cases{
      {"", 5001},
      {"rong_auth_cookie=", 5001},
      {"rong_auth_cookie=" + std::string(64, '0'), 5001},
      {"rong_auth_cookie=" + cookie, 200},
      // The form the client builds from Set-Cookie, with and without a space.
      {"rong_auth_cookie=" + cookie + ";21 Dec 2026 05:04:00 GMT;", 200},
      {"rong_auth_cookie=" + cookie + "; 21 Dec 2026 05:04:00 GMT;", 200},
      {"theme=dark; rong_auth_cookie=" + cookie, 200},
  };
  for (const auto& [header, code] : cases) {
    business_client probe(port());
    // Sets the raw header, so each case sends exactly the text in the table.
    probe.set_cookie_header(header);
    EXPECT_EQ(probe.get("/friendship/all")["code"], code) << header;
  }
  // An expired session is refused.
  stack_->on_service_thread([](devstack& services) {
    // Puts the expiry in the distant past, so credential_user's expires_at > now no longer holds.
    // It hits every cookie of the shared instance, including those of earlier tests, but no IM
    // tokens.
    services.database().db.exec("UPDATE sessions SET expires_at = 1 WHERE kind = 'cookie'");
  });
  // The same client was signed in a moment ago; only the stored expiry has changed.
  EXPECT_EQ(client.get("/friendship/all")["code"], 5001);
}

TEST_F(business_test, users_friends_and_profiles) {
  auto client = signed_in("zihang@velmora.example");
  auto user = client.get("/user/u1001");
  EXPECT_EQ(user["code"], 200);
  EXPECT_EQ(user["result"]["nickname"], "林书瑶");
  // The portrait must come as a full address that the client can load directly.
  EXPECT_TRUE(user["result"]["portraitUri"].get<std::string>().starts_with("http://127.0.0.1:"));
  EXPECT_EQ(client.get("/user/nobody")["code"], 404);

  auto friends = client.get("/friendship/all")["result"];
  ASSERT_TRUE(friends.is_array());
  EXPECT_EQ(friends.size(), 3u);
  EXPECT_TRUE(friends[0]["user"].contains("nickname"));
  EXPECT_EQ(client.get("/friendship/is_friend/u1001")["result"]["isFriend"], true);
  // Unlike the user lookup above, asking about someone who is not a friend is no error; the answer
  // is just false.
  EXPECT_EQ(client.get("/friendship/is_friend/u1006")["result"]["isFriend"], false);

  // Only what the user may see: a foreign group and unknown ids are left out.
  auto profiles = client.post("/user/conversation",
                              json::array({{{"targetId", "u1003"}, {"conversationType", 1}},
                                           {{"targetId", "g2001"}, {"conversationType", 3}},
                                           {{"targetId", "ghost"}, {"conversationType", 1}},
                                           {{"targetId", 7}},
                                           {{"targetId", "g9999"}, {"conversationType", 3}}}));
  // Two of the five entries survive, u1003 and g2001, in the order they were asked for. The entry
  // with a number as id is dropped without failing the request.
  ASSERT_EQ(profiles["result"].size(), 2u) << profiles.dump();
  EXPECT_EQ(profiles["result"][0]["name"], "陈嘉怡");
  EXPECT_EQ(profiles["result"][1]["memberCount"], 5);
  // A body that is not a list at all is refused, in contrast to a bad entry within a list.
  EXPECT_EQ(client.post("/user/conversation", json{{"a", 1}})["code"], 400);

  // The two project groups and the demo group of the demonstration screens.
  auto groups = client.get("/user/favgroups?offset=0&limit=65000")["result"]["list"];
  EXPECT_EQ(groups.size(), 3u);
  // Skipping one of the three groups leaves two; a limit far above the count is accepted.
  EXPECT_EQ(client.get("/user/favgroups?offset=1&limit=65000")["result"]["list"].size(), 2u);
  EXPECT_EQ(client.get("/user/favgroups?offset=-1")["code"], 400);
}

TEST_F(business_test, group_reads_are_for_members_only) {
  auto member = signed_in("mateo@velmora.example");
  auto group = member.get("/group/g2002")["result"];
  EXPECT_EQ(group["isMute"], 1);
  EXPECT_EQ(group["creatorId"], "u1002");
  EXPECT_EQ(group["memberCount"], 6);
  auto members = member.get("/group/g2002/members")["result"];
  ASSERT_EQ(members.size(), 6u);
  // Checks the order as well as the roles: role 0 comes first, then role 2.
  EXPECT_EQ(members[0]["role"], 0);
  EXPECT_EQ(members[1]["role"], 2);
  EXPECT_TRUE(members[2]["user"]["id"].is_string());

  auto outsider = signed_in("ingrid@velmora.example");
  auto refused = outsider.get("/group/g2001");
  // A group that exists but is closed to the user gives 403, while an unknown one gives 404 below.
  EXPECT_EQ(refused["code"], 403);
  EXPECT_FALSE(refused["message"].get<std::string>().empty());
  EXPECT_EQ(outsider.get("/group/g2001/members")["code"], 403);
  EXPECT_EQ(outsider.get("/group/nope")["code"], 404);
  // Unknown paths are answered with an envelope too.
  EXPECT_EQ(outsider.get("/no/such/endpoint")["code"], 404);
}

// Throttling counts failures, so it gets its own instance.
TEST(business_sign_in, failed_sign_ins_are_throttled_per_account) {
  running_devstack stack;
  business_client client(stack.business_port());
  // Ten wrong guesses are each still answered as a wrong password; the eleventh attempt is the
  // first to be held back.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(client.login_phone("13800138001", "guess")["code"], 1001);
  // Even the right password waits now, and says for how long.
  auto refused = client.login_phone("13800138001", password);
  EXPECT_EQ(refused["code"], 1002);
  // The message must contain the Chinese word for minutes, which shows that it states a waiting
  // time.
  EXPECT_NE(refused["message"].get<std::string>().find("分钟"), std::string::npos);
  // Another account is not affected.
  EXPECT_EQ(client.login_email("zihang@velmora.example", password)["code"], 200);
}

// Password hashing is slow by design; it must not hold up everyone else's requests. With every
// hashing thread held, a sign-in cannot finish, yet other requests are answered meanwhile.
TEST(business_sign_in, hashing_does_not_stall_the_services) {
  running_devstack stack;
  im_client im(stack.im_port());
  // Both clients sign in before the hashing threads are blocked, because a sign-in after that
  // could not finish.
  im.connect(im_token_for(stack.business_port(), "zihang@velmora.example"));
  business_client reader(stack.business_port());
  reader.login_email("jiayi@velmora.example", password);

  std::promise<void> release;
  // Shared, so that both jobs can wait on one release.
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> held{0};
  stack.on_service_thread([&](devstack& services) {
    for (int i = 0; i < 2; ++i) {
      // Each job counts itself and then blocks its thread. The loop below waits until both have
      // started, so from then on no hashing thread is free. The gate is copied into the job, and
      // held is touched only before the wait.
      asio::post(services.hashing_threads(), [gate, &held] {
        ++held;
        gate.wait();
      });
    }
  });
  while (held.load() < 2) std::this_thread::yield();

  std::atomic<bool> is_answered{false};
  // Runs on its own thread because the call blocks until the gate opens. A wrong password is
  // enough, since it has to be hashed before it can be refused.
  std::thread guesser([&] {
    business_client client(stack.business_port());
    client.login_email("mateo@velmora.example", "guess");
    is_answered = true;
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(im.call("ping")["ok"], true);
  EXPECT_EQ(reader.get("/friendship/all")["code"], 200);
  // Has to be checked before the release; afterwards the answer may arrive at any moment.
  EXPECT_FALSE(is_answered.load());
  // Frees the hashing threads so that the guess can be worked on; joining before this would wait
  // forever.
  release.set_value();
  guesser.join();
  EXPECT_TRUE(is_answered.load());
}

// Membership changes mutate the data, so they get their own instance.
TEST(business_groups, add_kick_and_quit_follow_the_rules) {
  running_devstack stack;
  auto owner = business_client(stack.business_port());
  owner.login_phone("13800138001", password);  // u1001 owns g2001
  auto admin = business_client(stack.business_port());
  admin.login_email("zihang@velmora.example", password);  // u1002, administrator of g2001
  auto member = business_client(stack.business_port());
  member.login_email("jiayi@velmora.example", password);  // u1003, ordinary member

  // Adding takes friends only.
  EXPECT_EQ(member.post("/group/add", {{"groupId", "g2001"}, {"memberIds", {"u1006"}}})["code"],
            403);
  EXPECT_EQ(owner.post("/group/add", {{"groupId", "g2001"}, {"memberIds", {"u1006"}}})["code"],
            200);
  // One id as a plain string is refused; memberIds must be a list.
  EXPECT_EQ(owner.post("/group/add", {{"groupId", "g2001"}, {"memberIds", "u1006"}})["code"], 400);

  // Kicking: not by ordinary members, never the owner.
  EXPECT_EQ(member.post("/group/kick", {{"groupId", "g2001"}, {"memberIds", {"u1004"}}})["code"],
            403);
  // The administrator's rank is enough to kick u1004 further down, but not to kick the owner
  // u1001.
  EXPECT_EQ(admin.post("/group/kick", {{"groupId", "g2001"}, {"memberIds", {"u1001"}}})["code"],
            403);

  // The kicked user hears of it through the IM service.
  im_client kicked(stack.im_port());
  // Connects before the kick, so the notice arrives as a live event.
  kicked.connect(im_token_for(stack.business_port(), "mateo@velmora.example"));
  auto kicked_reply = admin.post("/group/kick", {{"groupId", "g2001"}, {"memberIds", {"u1004"}}});
  EXPECT_EQ(kicked_reply["code"], 200) << kicked_reply.dump();
  auto notice = kicked.next_event();
  // Must stop the test when no event came, because the next line reads the optional's value.
  ASSERT_TRUE(notice.has_value());
  auto message = (*notice)["message"];
  EXPECT_EQ(message["messageType"], "ST:GrpNtf");
  EXPECT_EQ(message["targetId"], "g2001");
  EXPECT_EQ(message["content"]["operation"], "Kicked");
  // The notice carries names as well as ids, for the one who kicked and for those removed.
  EXPECT_EQ(message["content"]["data"]["operatorNickname"], "周子航");
  EXPECT_EQ(message["content"]["data"]["targetUserIds"], json::array({"u1004"}));
  EXPECT_EQ(message["content"]["data"]["targetUserDisplayNames"], json::array({"Mateo Ferrand"}));
  EXPECT_EQ(message["isSystemMessage"], true);
  // The mark is stored: history carries it too.
  im_client admin_im(stack.im_port());
  admin_im.connect(im_token_for(stack.business_port(), "zihang@velmora.example"));
  auto history = admin_im.call("getHistory", {{"conversationType", 3}, {"targetId", "g2001"}});
  // History runs from oldest to newest, so the kick notice is the last message; the first is an
  // ordinary one and must not carry the mark.
  EXPECT_EQ(history["result"]["messages"].back()["isSystemMessage"], true);
  EXPECT_EQ(history["result"]["messages"].front()["isSystemMessage"], false);
  // And can no longer post or read.
  EXPECT_EQ(kicked.send_text(conversation_type::group, "g2001", "hello?")["error"]["code"], 4030);
  business_client kicked_business(stack.business_port());
  // The account still works after the kick; only access to this group is gone.
  kicked_business.login_email("mateo@velmora.example", password);
  EXPECT_EQ(kicked_business.get("/group/g2001")["code"], 403);

  // Quitting removes the user; an owner who quits hands the group on.
  EXPECT_EQ(owner.post("/group/quit", {{"groupId", "g2001"}})["code"], 200);
  // The former owner is now an outsider and gets the same 403 as other users who are not members.
  EXPECT_EQ(owner.get("/group/g2001")["code"], 403);
  auto group = admin.get("/group/g2001")["result"];
  // Ownership went to u1002, the group's administrator.
  EXPECT_EQ(group["creatorId"], "u1002");
  // Quitting a group one is no longer in is refused, so the call does not succeed twice.
  EXPECT_EQ(owner.post("/group/quit", {{"groupId", "g2001"}})["code"], 403);
}

TEST_F(business_test, sign_out_ends_the_session_and_the_im_token_of_that_sign_in) {
  // Without a cookie there is no session to end.
  EXPECT_EQ(http_call(port(), http::verb::post, "/user/logout").envelope()["code"], 5001);

  business_client leaving(port());
  auto token =
      leaving.login_email("ingrid@velmora.example", password)["result"]["token"].get<std::string>();
  im_client leaving_im(stack_->im_port());
  ASSERT_EQ(leaving_im.connect(token)["ok"], true);
  // The same user signed in elsewhere keeps both credentials.
  auto staying = signed_in("ingrid@velmora.example");
  im_client staying_im(stack_->im_port());
  ASSERT_EQ(staying_im.connect(im_token_for(port(), "ingrid@velmora.example"))["ok"], true);

  // Kept as a raw header so that the old cookie can be sent again after sign-out, whatever the
  // client does with its own copy.
  const std::map<std::string, std::string> old_cookie{
      {"Cookie", "rong_auth_cookie=" + leaving.cookie()}};
  auto reply = http_call(port(), http::verb::post, "/user/logout", {}, old_cookie);
  EXPECT_EQ(reply.envelope()["code"], 200) << reply.body;
  // An empty value with a past Expires and Max-Age=0 makes the client drop the cookie; the name
  // and path must equal those set at sign-in for it to be the same cookie.
  EXPECT_EQ(
      reply.headers["set-cookie"],
      "rong_auth_cookie=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly");
  // The open IM connection is closed too, and not just barred from connecting again.
  EXPECT_EQ(leaving_im.wait_closed(), 4002);

  EXPECT_EQ(
      http_call(port(), http::verb::get, "/friendship/all", {}, old_cookie).envelope()["code"],
      5001);
  // The session row is gone, so a second sign-out is treated like one without a session.
  EXPECT_EQ(http_call(port(), http::verb::post, "/user/logout", {}, old_cookie).envelope()["code"],
            5001);
  im_client again(stack_->im_port());
  // A new connection with the ended token is refused with the same code that closed the old one.
  EXPECT_EQ(again.connect(token)["error"]["code"], 4002);

  // The other sign-in's cookie and IM connection both still work.
  EXPECT_EQ(staying.get("/friendship/all")["code"], 200);
  EXPECT_EQ(staying_im.call("ping")["ok"], true);
}

TEST_F(business_test, a_new_im_token_replaces_the_one_of_the_sign_in_and_ends_with_it) {
  // Asking for a token needs a session, just as signing out does.
  EXPECT_EQ(http_call(port(), http::verb::post, "/user/im_token").envelope()["code"], 5001);

  business_client user(port());
  auto first =
      user.login_email("ingrid@velmora.example", password)["result"]["token"].get<std::string>();
  auto renewed = user.post("/user/im_token", json::object());
  ASSERT_EQ(renewed["code"], 200) << renewed.dump();
  // The new token belongs to the user behind the cookie, as the request body names nobody.
  EXPECT_EQ(renewed["result"]["id"], "u1006");
  auto second = renewed["result"]["token"].get<std::string>();
  EXPECT_NE(second, first);

  im_client refused(stack_->im_port());
  // The first token stops working as soon as the second is issued, so a sign-in has one valid
  // token at a time.
  EXPECT_EQ(refused.connect(first)["error"]["code"], 4002);
  im_client accepted(stack_->im_port());
  ASSERT_EQ(accepted.connect(second)["ok"], true);

  // Signing out ends the new token as it would have ended the first.
  EXPECT_EQ(user.post("/user/logout", json::object())["code"], 200);
  // Shows that the cookie's pairing was moved to the new token; otherwise sign-out would miss this
  // connection.
  EXPECT_EQ(accepted.wait_closed(), 4002);
  // The cookie ended with the sign-out, so it cannot be used to get another token.
  EXPECT_EQ(user.post("/user/im_token", json::object())["code"], 5001);
}

}  // namespace
}  // namespace velmora::devstack::testing
