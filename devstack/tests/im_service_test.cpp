/*
 * Drives the IM WebSocket protocol against a running devstack, with several clients signed in as
 * demo users. A request's answer is compared as JSON, while what other sessions are pushed is
 * taken with next_event(), so the order in which a test connects, sends and reads events matters.
 * The per-user seq ties live events to sync: a client that knows its last seq can fetch what came
 * after it, even across a service restart. The tests from the event log migration on start their
 * own stacks, because they need old tables or small queue caps.
 */
#include <gtest/gtest.h>

#include "im_test_fixture.hpp"

namespace velmora::devstack::testing {
namespace {

using enum conversation_type;

class im_service_test : public im_test_fixture {};

// A refused connect is answered with an error and then closes the socket with the same code, so
// each attempt needs a new client. A wrong app key gives 4001 even with a valid token, and an
// unknown token gives 4002.
TEST_F(im_service_test, connect_refuses_wrong_key_and_token) {
  auto token = im_token_for(stack_.business_port(), "13800138001");
  {
    im_client client(stack_.im_port());
    auto answer = client.connect(token, "wrongappkey01");
    EXPECT_EQ(answer["error"]["code"], 4001);
    EXPECT_EQ(client.wait_closed(), 4001);
  }
  {
    im_client client(stack_.im_port());
    EXPECT_EQ(client.connect(std::string(64, 'f'))["error"]["code"], 4002);
    EXPECT_EQ(client.wait_closed(), 4002);
  }
  im_client client(stack_.im_port());
  // Before connect, ping is answered and other work gets 4003. That refusal leaves the socket
  // open, as the connect that follows on the same client shows.
  EXPECT_EQ(client.call("ping")["ok"], true);
  EXPECT_EQ(client.call("getConversationList")["error"]["code"], 4003);
  auto answer = client.connect(token);
  EXPECT_EQ(answer["result"]["userId"], "u1001");
  EXPECT_GT(answer["result"]["seq"].get<int>(), 0);
}

TEST_F(im_service_test, malformed_requests_get_clear_errors) {
  auto client = connected("13800138001");
  EXPECT_EQ(client->call("noSuchOp")["error"]["code"], 404);
  EXPECT_EQ(client->call("sendMessage", {{"conversationType", 1}})["error"]["code"], 400);
  // Private conversations are type 1 and groups type 3; 2 is neither, so the request is refused
  // although the target exists.
  EXPECT_EQ(
      client->call("getHistory", {{"conversationType", 2}, {"targetId", "u1002"}})["error"]["code"],
      400);
  EXPECT_EQ(client->call("sendMessage", {{"conversationType", 1},
                                         {"targetId", "u1002"},
                                         {"messageType", "bad type!"},
                                         {"content", json::object()},
                                         {"clientId", "x1"}})["error"]["code"],
            400);
  // The content is over the size cap, which has its own code. The text of 60 KiB, 61,440 bytes,
  // that the queue test sends is still accepted, so the cap lies between that and these 70,000
  // bytes.
  EXPECT_EQ(client->call("sendMessage", {{"conversationType", 1},
                                         {"targetId", "u1002"},
                                         {"messageType", "RC:TxtMsg"},
                                         {"content", {{"content", std::string(70000, 'a')}}},
                                         {"clientId", "x2"}})["error"]["code"],
            4130);
  // The op is a number instead of a string. Its answer is not looked at here; the ping after it
  // shows that the session survived.
  client->send_raw(R"({"id": 99, "op": 5})");
  // Still usable after the errors; then a frame that is no JSON object closes it.
  EXPECT_EQ(client->call("ping")["ok"], true);
  client->send_raw("not json");
  EXPECT_EQ(client->wait_closed(), 1007);
}

TEST_F(im_service_test, hostile_frames_get_an_answer_and_keep_the_session) {
  auto client = connected("13800138001");
  // Deep enough to crash a recursive copy: refused before anything parses it.
  std::string deep = R"({"id": 41, "op": "sendMessage", "args": {"conversationType": 1,)"
                     R"( "targetId": "u1002", "messageType": "RC:TxtMsg", "clientId": "deep",)"
                     R"( "content": {"content": )" +
                     std::string(100'000, '[') + std::string(100'000, ']') + "}}}";
  // The refusal must still carry id 41 although the frame is turned down before it is parsed, or
  // the client could not match it to its request.
  client->send_raw(deep);
  // A cut emoji: a lone surrogate escape fails that request only.
  client->send_raw(R"({"id": 42, "op": "sendMessage", "args": {"conversationType": 1,)"
                   R"( "targetId": "u1002", "messageType": "RC:TxtMsg", "clientId": "cut",)"
                   R"( "content": {"content": "half \ud83d"}}})");
  // A low surrogate with no high one before it, in an argument to ping: the whole request is
  // refused.
  client->send_raw(R"({"id": 43, "op": "ping", "args": {"x": "\udc00"}})");
  // The answers are looked up by id, so the order in which they arrive does not matter.
  for (int id : {41, 42, 43}) {
    auto refusal = client->answer_to(id);
    EXPECT_EQ(refusal["error"]["code"], 400) << refusal.dump();
  }
  EXPECT_EQ(client->call("ping")["ok"], true);
  auto history = client->call("getHistory", {{"conversationType", 1}, {"targetId", "u1002"}});
  // An error answer alone would not prove that nothing was stored, so the history is searched for
  // both client ids.
  for (const auto& message : history["result"]["messages"]) {
    EXPECT_NE(message["clientId"], "deep");
    EXPECT_NE(message["clientId"], "cut");
  }
}

TEST_F(im_service_test, a_close_code_outside_the_ranges_fails_with_1002) {
  auto client = connected("13800138001");
  // Close codes run from 1000 to 4999, so 5000 is a protocol error, which WebSocket reports as
  // 1002. 4000 lies in the range for private use and is echoed.
  EXPECT_EQ(client->close_with(5000), 1002);
  auto polite = connected("13800138001");
  EXPECT_EQ(polite->close_with(4000), 4000);
}

TEST_F(im_service_test, private_messages_reach_every_session_of_both_users) {
  auto sender = connected("13800138001");
  // A second session of the sender, which must learn of messages sent from the first. All three
  // sessions connect before the send because the events are pushed live.
  auto sender_other_window = connected("13800138001");
  auto receiver = connected("zihang@velmora.example");
  json mention{{"type", 2}, {"userIdList", {"u1002"}}, {"mentionedContent", ""}};
  auto sent =
      sender->call("sendMessage", {{"conversationType", 1},
                                   {"targetId", "u1002"},
                                   {"messageType", "RC:TxtMsg"},
                                   {"content", {{"content", "hi"}, {"mentionedInfo", mention}}},
                                   {"clientId", "once-1"}});
  ASSERT_EQ(sent["ok"], true) << sent.dump();
  auto message = sent["result"]["message"];
  // Direction 1 marks a message as sent and 2 as received, seen from the user who gets the JSON.
  // The same message therefore names u1002 as its target here and u1001 in the receiver's event.
  EXPECT_EQ(message["messageDirection"], 1);
  EXPECT_EQ(message["targetId"], "u1002");
  EXPECT_FALSE(message["messageUId"].get<std::string>().empty());

  auto received = receiver->next_event();
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ((*received)["type"], "message");
  EXPECT_EQ((*received)["message"]["messageUId"], message["messageUId"]);
  EXPECT_EQ((*received)["message"]["targetId"], "u1001");  // named from the receiver's side
  EXPECT_EQ((*received)["message"]["messageDirection"], 2);
  // The mention must arrive exactly as sent, including its empty mentionedContent.
  EXPECT_EQ((*received)["message"]["content"]["mentionedInfo"], mention);
  auto echoed = sender_other_window->next_event();
  ASSERT_TRUE(echoed.has_value());
  EXPECT_EQ((*echoed)["message"]["messageUId"], message["messageUId"]);

  // Resending the same clientId sends nothing twice.
  auto again = sender->call("sendMessage", {{"conversationType", 1},
                                            {"targetId", "u1002"},
                                            {"messageType", "RC:TxtMsg"},
                                            {"content", {{"content", "hi"}}},
                                            {"clientId", "once-1"}});
  // The resend carries different content, without the mention, yet gets the first message back:
  // the clientId decides, not the content.
  EXPECT_EQ(again["result"]["message"]["messageUId"], message["messageUId"]);
  // A push would come within moments, so 300 ms of silence is taken as proof that the receiver got
  // nothing.
  EXPECT_FALSE(receiver->next_event(std::chrono::milliseconds(300)).has_value());

  // The receiver's list shows it unread with the mention, until cleared.
  auto conversation =
      receiver->call("getConversation",
                     {{"conversationType", 1}, {"targetId", "u1001"}})["result"]["conversation"];
  EXPECT_EQ(conversation["latestMessage"]["messageUId"], message["messageUId"]);
  // At least 1 and not exactly 1, so that unread messages from the demo history do not break the
  // test.
  EXPECT_GE(conversation["unreadMessageCount"].get<int>(), 1);
  EXPECT_EQ(conversation["hasMentioned"], true);
  auto cleared = receiver->call("clearUnread", {{"conversationType", 1}, {"targetId", "u1001"}});
  EXPECT_EQ(cleared["result"]["conversation"]["unreadMessageCount"], 0);
  EXPECT_EQ(cleared["result"]["conversation"]["hasMentioned"], false);

  // An unknown user and the sender itself are both refused as targets, with the same code.
  EXPECT_EQ(sender->send_text(private_chat, "nobody", "x")["error"]["code"], 4030);
  EXPECT_EQ(sender->send_text(private_chat, "u1001", "x")["error"]["code"], 4030);
}

TEST_F(im_service_test, group_messages_reach_members_and_only_members_post) {
  // The members connect before the owner posts, as each of them has to get the message as a live
  // event.
  std::vector<std::unique_ptr<im_client>> members;
  for (auto login : {"zihang@velmora.example", "jiayi@velmora.example", "mateo@velmora.example"}) {
    members.push_back(connected(login));
  }
  auto owner = connected("13800138001");
  auto sent = owner->send_text(group, "g2001", "周会开始");
  ASSERT_EQ(sent["ok"], true) << sent.dump();
  for (auto& member : members) {
    auto event = member->next_event();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ((*event)["message"]["targetId"], "g2001");
    EXPECT_EQ((*event)["message"]["senderUserId"], "u1001");
  }
  auto outsider = connected("ingrid@velmora.example");
  EXPECT_EQ(outsider->send_text(group, "g2001", "let me in")["error"]["code"], 4030);
  // Reading is refused to outsiders just like posting. The group that does not exist gets the same
  // 4030 below, so the code does not reveal which groups there are.
  EXPECT_EQ(outsider->call("getHistory",
                           {{"conversationType", 3}, {"targetId", "g2001"}})["error"]["code"],
            4030);
  EXPECT_EQ(outsider->send_text(group, "g404", "x")["error"]["code"], 4030);
  // Deleting in a group one is not in would tell which ids belong to it.
  auto uid = sent["result"]["message"]["messageUId"];
  // The uid is a real one from this group, so the refusal can only come from the missing
  // membership.
  EXPECT_EQ(outsider->call("deleteMessages", {{"conversationType", 3},
                                              {"targetId", "g2001"},
                                              {"messageUIds", {uid}}})["error"]["code"],
            4030);
}

TEST_F(im_service_test, clients_cannot_send_system_only_types) {
  auto member = connected("jiayi@velmora.example");
  // Shaped like a group notice, with an operation and its data, so that clients would show it as a
  // real removal if it got through.
  json forged_kick{{"operation", "Kicked"},
                   {"data",
                    {{"operatorNickname", "林书瑶"},
                     {"targetUserIds", {"u1002"}},
                     {"targetUserDisplayNames", {"周子航"}}}}};
  // The sender is a member of g2001, so 4031 is about the type and not about membership. The
  // second, made-up name shows that more than the one known notice type is reserved.
  for (auto type : {"ST:GrpNtf", "ST:Anything"}) {
    auto answer = member->call("sendMessage", {{"conversationType", 3},
                                               {"targetId", "g2001"},
                                               {"messageType", type},
                                               {"content", forged_kick},
                                               {"clientId", std::string("forged-") + type}});
    EXPECT_EQ(answer["error"]["code"], 4031) << type;
  }
  auto ordinary = member->send_text(group, "g2001", "hello")["result"]["message"];
  EXPECT_EQ(ordinary["isSystemMessage"], false);
}

TEST_F(im_service_test, clear_unread_up_to_a_time_never_moves_back) {
  auto alice = connected("13800138001");
  auto bob = connected("zihang@velmora.example");
  std::vector<json> sent;
  for (int i = 0; i < 3; ++i) {
    sent.push_back(
        bob->send_text(private_chat, "u1001", "m" + std::to_string(i))["result"]["message"]);
  }
  // Clears alice's unread messages from bob up to a time and returns what is left. Without a value
  // the upTo argument is left out, which clears everything.
  auto clear = [&](std::optional<std::int64_t> up_to) {
    json args{{"conversationType", 1}, {"targetId", "u1002"}};
    if (up_to) args["upTo"] = *up_to;
    auto answer = alice->call("clearUnread", args);
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    return answer["result"]["conversation"]["unreadMessageCount"].get<int>();
  };
  // Clearing up to m1 covers m0 and m1 and leaves m2, so 1 remains.
  EXPECT_EQ(clear(sent[1]["sentTime"].get<std::int64_t>()), 1);  // inclusive
  // A mark that moved back to m0 would make m1 unread again and give 2. The count stays at 1, and
  // an upTo of 0 does not move it either: 0 is a time like any other, not a missing argument.
  EXPECT_EQ(clear(sent[0]["sentTime"].get<std::int64_t>()), 1);  // not backwards
  EXPECT_EQ(clear(0), 1);
  EXPECT_EQ(clear(std::nullopt), 0);
  EXPECT_EQ(alice->call("clearUnread", {{"conversationType", 1},
                                        {"targetId", "u1002"},
                                        {"upTo", "soon"}})["error"]["code"],
            400);
}

TEST_F(im_service_test, history_pages_back_oldest_first) {
  auto alice = connected("13800138001");
  // Sends m0 to m24. The first page of 10 then holds m15 to m24, with the newest last.
  for (int i = 0; i < 25; ++i) alice->send_text(private_chat, "u1006", "m" + std::to_string(i));
  auto first =
      alice->call("getHistory", {{"conversationType", 1}, {"targetId", "u1006"}, {"count", 10}});
  auto page = first["result"]["messages"];
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(first["result"]["hasMore"], true);
  EXPECT_EQ(page[9]["content"]["content"], "m24");
  EXPECT_LT(page[0]["messageId"].get<std::int64_t>(), page[9]["messageId"].get<std::int64_t>());
  std::vector<std::string> texts;
  // The message named by before is not part of the next page: the page starting at m15 is followed
  // by one that ends at m14.
  auto before = page[0]["messageId"];
  for (;;) {
    auto older = alice->call("getHistory", {{"conversationType", 1},
                                            {"targetId", "u1006"},
                                            {"before", before},
                                            {"count", 10}})["result"];
    // Pages are oldest first, so each is read from its end to collect the texts from newest to
    // oldest across page borders. The first round adds m14 to m5, the second m4 to m0 and the demo
    // message.
    for (auto it = older["messages"].rbegin(); it != older["messages"].rend(); ++it) {
      texts.push_back((*it)["content"]["content"]);
    }
    if (!older["hasMore"].get<bool>()) break;
    // The oldest message of this page becomes the border of the next. This relies on a page that
    // reports more not being empty.
    before = older["messages"][0]["messageId"];
  }
  // 15 more of ours plus the demo history of this pair (one message).
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts.front(), "m14");
  // 15 texts of this test take the places 0 to 14, so m0 is at 14 and the demo message, older than
  // all of them, at 15.
  EXPECT_EQ(texts[14], "m0");
}

TEST_F(im_service_test, recall_delete_pin_mute_and_remove) {
  auto alice = connected("13800138001");
  auto bob = connected("zihang@velmora.example");
  auto sent = alice->send_text(private_chat, "u1002", "oops")["result"]["message"];
  // Takes the push of the new message off the queue, so that the next event bob reads is the
  // recall.
  bob->next_event();
  // Only the sender may recall: bob knows the uid but gets 4030, while a uid that does not exist
  // gives 4040.
  EXPECT_EQ(bob->call("recallMessage", {{"messageUId", sent["messageUId"]}})["error"]["code"],
            4030);
  EXPECT_EQ(alice->call("recallMessage", {{"messageUId", "nope"}})["error"]["code"], 4040);
  auto recalled = alice->call("recallMessage", {{"messageUId", sent["messageUId"]}});
  EXPECT_EQ(recalled["result"]["message"]["isRecalled"], true);
  // The recalled message keeps its place and uid; its content now tells what type it was.
  EXPECT_EQ(recalled["result"]["message"]["content"]["originalMessageType"], "RC:TxtMsg");
  auto recall_event = bob->next_event();
  ASSERT_TRUE(recall_event.has_value());
  EXPECT_EQ((*recall_event)["type"], "recall");
  // Past the recall period.
  auto old = alice->send_text(private_chat, "u1002", "too late")["result"]["message"];
  // Shifts the stored time back by 121 seconds instead of waiting for the recall period to run
  // out. The update goes through the service thread, like the other direct uses of the database in
  // these tests.
  stack_.on_service_thread([&](devstack& services) {
    services.database().db.exec("UPDATE messages SET sent_time = sent_time - 121000 WHERE uid = '" +
                                old["messageUId"].get<std::string>() + "'");
  });
  EXPECT_EQ(alice->call("recallMessage", {{"messageUId", old["messageUId"]}})["error"]["code"],
            4090);

  // Deleting hides the message from this user only.
  EXPECT_EQ(bob->call("deleteMessages", {{"conversationType", 1},
                                         {"targetId", "u1001"},
                                         {"messageUIds", {old["messageUId"]}}})["ok"],
            true);
  auto bob_history = bob->call("getHistory", {{"conversationType", 1}, {"targetId", "u1001"}});
  for (const auto& message : bob_history["result"]["messages"]) {
    EXPECT_NE(message["messageUId"], old["messageUId"]);
  }
  auto alice_history = alice->call("getHistory", {{"conversationType", 1}, {"targetId", "u1002"}});
  // Pages are oldest first, so back() is the newest message, the one bob has just deleted for
  // himself.
  EXPECT_EQ(alice_history["result"]["messages"].back()["messageUId"], old["messageUId"]);

  // Pin and do-not-disturb show in the list; a pinned conversation leads it.
  alice->call("setTop", {{"conversationType", 3}, {"targetId", "g2002"}, {"isTop", true}});
  alice->call("setDoNotDisturb",
              {{"conversationType", 3}, {"targetId", "g2002"}, {"isDoNotDisturb", true}});
  auto list = alice->call("getConversationList")["result"]["conversations"];
  ASSERT_FALSE(list.empty());
  // Alice wrote to u1002 a moment ago, so without the pin a more recent conversation would lead
  // the list.
  EXPECT_EQ(list[0]["targetId"], "g2002");
  EXPECT_EQ(list[0]["isTop"], true);
  EXPECT_EQ(list[0]["isDoNotDisturb"], true);

  // Removing takes it off the list until the next message.
  alice->call("removeConversation", {{"conversationType", 1}, {"targetId", "u1002"}});
  // Asks for the list again on each call, so it reflects the state at that moment: off the list
  // after the removal, back on it after bob's next message.
  auto has_bob = [&] {
    auto answer = alice->call("getConversationList");
    for (const auto& c : answer["result"]["conversations"]) {
      if (c["targetId"] == "u1002") return true;
    }
    return false;
  };
  EXPECT_FALSE(has_bob());
  bob->send_text(private_chat, "u1001", "back again");
  EXPECT_TRUE(has_bob());
}

TEST_F(im_service_test, resume_after_a_restart_loses_nothing) {
  auto alice_token = im_token_for(stack_.business_port(), "13800138001");
  std::int64_t seq = 0;
  {
    // Connects only to learn the current seq. The client goes out of scope before bob writes, so
    // nothing below can reach alice live.
    im_client alice(stack_.im_port());
    seq = alice.connect(alice_token)["result"]["seq"].get<std::int64_t>();
  }
  std::vector<std::string> sent;
  {
    auto bob = connected("zihang@velmora.example");
    for (int i = 0; i < 3; ++i) {
      sent.push_back(bob->send_text(
          private_chat, "u1001",
          "while you were away " + std::to_string(i))["result"]["message"]["messageUId"]);
    }
    sent.push_back(bob->send_text(group, "g2001", "group news")["result"]["message"]["messageUId"]);
  }
  // After the restart the events can only come from storage, not from the memory of the service
  // that took them in.
  stack_.restart();

  // The port is asked for again because the service was started anew. The token was issued before
  // the restart and must still be accepted.
  im_client alice(stack_.im_port());
  auto answer = alice.connect(alice_token);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  // Three private messages and one in a group alice belongs to: four events, so her seq is four
  // higher even though she was offline.
  EXPECT_EQ(answer["result"]["seq"].get<std::int64_t>(), seq + 4);
  std::vector<std::string> synced;
  auto since = seq;
  for (;;) {
    // A limit of 2 spreads the four events over several pages, so the paging is tested along with
    // the content.
    auto page = alice.call("sync", {{"since", since}, {"limit", 2}})["result"];
    for (const auto& event : page["events"]) {
      // Each seq must be exactly one above the last, within a page and across pages. A gap would
      // mean a lost event, a repeat a doubled one.
      EXPECT_EQ(event["seq"].get<std::int64_t>(), since + 1);
      since = event["seq"].get<std::int64_t>();
      synced.push_back(event["message"]["messageUId"]);
    }
    if (!page["more"].get<bool>()) break;
  }
  EXPECT_EQ(synced, sent);
}

// Group events are written once for all members; each member's seq still counts every event
// that reaches them, live and in sync alike, from the join on and up to leaving.
TEST_F(im_service_test, members_number_group_and_private_events_alike_live_and_in_sync) {
  auto alice = connected("13800138001");  // u1001: owner of g2001, in g2002
  // Asks for events after a seq far beyond the current one, which leaves the current seq as the
  // useful part of the answer.
  auto start = alice->call("sync", {{"since", 1'000'000}})["result"]["seq"].get<std::int64_t>();
  auto bob = connected("zihang@velmora.example");     // u1002
  auto ingrid = connected("ingrid@velmora.example");  // u1006: in g2002 only
  auto ingrid_start =
      ingrid->call("sync", {{"since", 1'000'000}})["result"]["seq"].get<std::int64_t>();
  // Joining and leaving a group go through the business server, so two HTTP clients are needed
  // besides the IM sessions.
  business_client owner(stack_.business_port());
  owner.login_phone("13800138001", std::string(demo_password_text));
  business_client ingrid_business(stack_.business_port());
  ingrid_business.login_email("ingrid@velmora.example", std::string(demo_password_text));

  bob->send_text(group, "g2001", "before she joins");
  ASSERT_EQ(owner.post("/group/add", {{"groupId", "g2001"}, {"memberIds", {"u1006"}}})["code"],
            200);
  bob->send_text(private_chat, "u1001", "private");
  alice->send_text(group, "g2001", "her own");
  ASSERT_EQ(ingrid_business.post("/group/quit", {{"groupId", "g2001"}})["code"], 200);
  bob->send_text(group, "g2001", "after she left");

  // Alice: the earlier message, the Add notice, the private one, her own, the Quit notice, the
  // last one, each once, numbered on.
  std::vector<json> live;
  for (int i = 0; i < 6; ++i) {
    auto event = alice->next_event();
    ASSERT_TRUE(event.has_value()) << i;
    live.push_back(*event);
  }
  // With a start of 40, for example, the six events must be numbered 41 to 46, whether they came
  // from the group or from the private chat.
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(live[i]["seq"].get<std::int64_t>(), start + 1 + static_cast<std::int64_t>(i));
  }
  // Index 3 is the message alice sent from this very session. It arrives as an event too, so its
  // seq leaves no hole in what the session sees.
  EXPECT_EQ(live[3]["message"]["content"]["content"], "her own");
  EXPECT_EQ(live[3]["message"]["messageDirection"], 1);
  EXPECT_EQ(live[5]["message"]["messageDirection"], 2);
  // Sync gives the same events, also when counted afresh after a restart.
  for (bool is_restarted : {false, true}) {
    if (is_restarted) {
      // The clients are dropped first because their connections end with the old service; only
      // alice is needed again in this round.
      alice.reset();
      bob.reset();
      ingrid.reset();
      stack_.restart();
      alice = connected("13800138001");
    }
    auto synced = alice->call("sync", {{"since", start}})["result"]["events"];
    ASSERT_EQ(synced.size(), live.size());
    // Whole events are compared, so seq, direction and target must match the live push and not
    // only the content.
    for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(synced[i], live[i]) << i;
  }

  // Ingrid: the Add notice, the message while a member, her own Quit notice; nothing before or
  // after.
  ingrid = connected("ingrid@velmora.example");
  auto hers = ingrid->call("sync", {{"since", ingrid_start}})["result"]["events"];
  std::vector<std::string> seen;
  for (const auto& event : hers) {
    // Her numbers run on from her own start, not from the group's or alice's. The message "her
    // own" is alice's fourth event, start + 4, but ingrid's second, ingrid_start + 2.
    EXPECT_EQ(event["seq"].get<std::int64_t>(),
              ingrid_start + 1 + static_cast<std::int64_t>(seen.size()));
    const auto& content = event["message"]["content"];
    // A notice has an operation in its content and a text message has its text there; either one
    // serves as the label to compare.
    seen.push_back(content.contains("operation") ? content["operation"].get<std::string>()
                                                 : content["content"].get<std::string>());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Add", "her own", "Quit"}));
}

// A database from before group events were written once: its per-user event rows move into
// the shared log, and every user's seq goes on from where it was.
TEST(event_log_migration, per_user_event_rows_keep_their_seqs) {
  // The stack is already running when the old tables are created by hand; the restart below makes
  // the service open a database that contains them.
  running_devstack stack;
  stack.on_service_thread([](devstack& services) {
    services.database().db.exec(R"sql(
CREATE TABLE events (user_id TEXT NOT NULL, seq INTEGER NOT NULL, body TEXT NOT NULL,
                     created_at INTEGER NOT NULL, PRIMARY KEY (user_id, seq));
CREATE TABLE user_seq (user_id TEXT PRIMARY KEY, seq INTEGER NOT NULL);
INSERT INTO events VALUES
  ('old-a', 7, '{"seq":7,"targetId":"x","type":"remove"}', unixepoch() * 1000),
  ('old-b', 2, '{"seq":2,"targetId":"z","type":"remove"}', unixepoch() * 1000),
  ('old-a', 8, '{"seq":8,"targetId":"y","type":"remove"}', unixepoch() * 1000);
INSERT INTO user_seq VALUES ('old-a', 8), ('old-b', 2), ('old-c', 5);
)sql");
  });
  stack.restart();
  stack.on_service_thread([](devstack& services) {
    auto& events = services.database().events;
    // The seq cannot be had by counting rows: old-a has two rows but stands at 8. For old-c there
    // is only the counter and no event, and it must still go on from 5.
    EXPECT_EQ(events.current_seq("old-a"), 8);
    EXPECT_EQ(events.current_seq("old-b"), 2);
    EXPECT_EQ(events.current_seq("old-c"), 5);
    // Asks for at most 10 events after seq 0 and gets the two old ones under their old numbers, 7
    // and 8, and not renumbered from 1.
    auto moved = events.since("old-a", 0, 10);
    // Inside the lambda a failed ASSERT leaves only the lambda, which is enough to keep the lines
    // below from reading past the end.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].seq, 7);
    // Compared as parsed JSON, so the order of the keys in the stored text does not matter.
    EXPECT_EQ(json::parse(moved[1].body),
              (json{{"seq", 8}, {"targetId", "y"}, {"type", "remove"}}));
  });
}

// One account's sessions that stop reading are cut off, slowest first, before their queued
// pushes add up past the account's cap; the reading session stays.
TEST(im_outgoing_caps, an_account_cannot_queue_past_its_cap) {
  // The first cap, 512 KiB, is the one for an account that this test goes past.
  running_devstack stack(stack_settings{true, {}, outgoing_caps{512 * 1024, 64 * 1024 * 1024}});
  auto token = im_token_for(stack.business_port(), "zihang@velmora.example");
  std::vector<std::unique_ptr<im_client>> stalled;
  // These sessions connect and then read nothing more while the messages are sent.
  for (int i = 0; i < 3; ++i) {
    stalled.push_back(std::make_unique<im_client>(stack.im_port()));
    stalled.back()->connect(token);
  }
  // Same account as the stalled sessions, so each message it sends is also pushed to all three of
  // them.
  im_client sender(stack.im_port());
  sender.connect(token);
  std::string text(60 * 1024, 'x');
  // Far more than the sockets' own buffers hold, so the rest queues in the service.
  for (int i = 0; i < 300; ++i) {
    auto sent = sender.send_text(conversation_type::private_chat, "u1001", text);
    ASSERT_EQ(sent["ok"], true) << i;
    // Empties the sender's own pushes without waiting, so that it counts as a session that reads
    // and is not cut off itself.
    while (sender.next_event(std::chrono::milliseconds(0))) {
    }
  }
  std::size_t queued = 0;
  stack.on_service_thread([&](devstack& services) { queued = services.im().hub().queued_bytes(); });
  // The cap plus room for one message of up to 70 KiB for each stalled session: 524,288 + 215,040
  // = 739,328 bytes. Without a cap the 300 messages would come to about 17 MiB for each of them.
  EXPECT_LE(queued, 512u * 1024 + 3 * 70 * 1024);
  // 1013, or cut without it when the close frame could not reach a peer that does not read.
  auto closed = stalled.front()->wait_closed(std::chrono::seconds(10));
  ASSERT_TRUE(closed.has_value());
  EXPECT_TRUE(*closed == 1013 || *closed == 1006) << *closed;
  EXPECT_EQ(sender.call("ping")["ok"], true);
}

}  // namespace
}  // namespace velmora::devstack::testing
