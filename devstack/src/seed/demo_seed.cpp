/*
 * Fills a database with demo accounts, friendships, groups and chat history in one transaction.
 * Accounts, friendships and groups are written straight to the stores, while the history goes
 * through the message service as ordinary sends. The order matters: users come first, then what
 * links them, and messages last, when their senders and targets exist.
 */
#include "seed/demo_seed.hpp"

#include <optional>
#include <stdexcept>

#include "common/clock.hpp"
#include "security/secrets.hpp"
#include "seed/demo_targets.hpp"

namespace velmora::devstack {
namespace {

struct demo_user {
  const char* id;
  const char* nickname;
  // Either may be missing, but each account in the list has at least one: u1001 has only a phone,
  // u1002 only an e-mail, u1003 both.
  std::optional<std::string> phone;
  std::optional<std::string> email;
};

struct demo_line {
  const char* sender;
  conversation_type type;
  const char* target;
  std::string text;
  // Null means that nobody is mentioned, and the key is then left out of the content.
  json mentioned_info = nullptr;
};

// Sends one line and turns a refusal into an exception. That leaves seed_demo before its commit,
// so the savepoint is rolled back instead of keeping half a history.
void say(im_service& im, const demo_line& line) {
  json content{{"content", line.text}};
  if (!line.mentioned_info.is_null()) content["mentionedInfo"] = line.mentioned_info;
  auto sent = im.messages().send(
      line.sender, outgoing_message{line.type, line.target, "RC:TxtMsg", std::move(content),
                                    std::nullopt, true, true});
  if (!sent) throw std::logic_error("demo message refused: " + sent.error().message);
}

}  // namespace

void seed_demo(stores& db, im_service& im) {
  const std::vector<demo_user> users{
      {"u1001", "林书瑶", "13800138001", std::nullopt},
      {"u1002", "周子航", std::nullopt, "zihang@velmora.example"},
      {"u1003", "陈嘉怡", "13800138003", "jiayi@velmora.example"},
      {"u1004", "Mateo Ferrand", std::nullopt, "mateo@velmora.example"},
      {"u1005", "许安然", "13800138005", std::nullopt},
      {"u1006", "Ingrid Solberg", std::nullopt, "ingrid@velmora.example"},
  };
  auto now = now_ms();
  transaction tx(db.db);
  // One hash serves every account: they share the documented password, and Argon2 is slow.
  auto hash = hash_password(demo_password);
  for (const auto& user : users) {
    // The "86" is set only beside a phone number; an account without one, such as u1002, gets
    // neither.
    db.users.insert(user_record{user.id, user.nickname, "",
                                user.phone ? std::optional<std::string>("86") : std::nullopt,
                                user.phone, user.email, hash});
  }
  // Each pair is listed once, lower id first. Private lines in the history below are exchanged
  // only between pairs named here.
  const std::pair<const char*, const char*> friendships[]{
      {"u1001", "u1002"}, {"u1001", "u1003"}, {"u1001", "u1004"},
      {"u1001", "u1005"}, {"u1001", "u1006"}, {"u1002", "u1003"},
      {"u1002", "u1004"}, {"u1003", "u1005"}, {"u1004", "u1006"}};
  for (auto [a, b] : friendships) {
    db.users.add_friendship(a, b, now);
  }

  // The user named in the group record is also the member with the owner role, so change both
  // together.
  db.groups.insert(group_record{"g2001", "产品周会", "", "u1001", false});
  db.groups.add_member("g2001", {"u1001", group_role::owner, "书瑶", ""}, now);
  // Join times rise by one millisecond per member, which gives this group a definite joining
  // order.
  db.groups.add_member("g2001", {"u1002", group_role::administrator, "", ""}, now + 1);
  db.groups.add_member("g2001", {"u1003", group_role::member, "嘉怡（设计）", ""}, now + 2);
  db.groups.add_member("g2001", {"u1004", group_role::member, "", ""}, now + 3);
  db.groups.add_member("g2001", {"u1005", group_role::member, "", ""}, now + 4);

  // The muted group: only its owner and administrators post announcements in practice.
  db.groups.insert(group_record{"g2002", "Velmora 全员公告", "", "u1002", true});
  db.groups.add_member("g2002", {"u1002", group_role::owner, "", ""}, now);
  db.groups.add_member("g2002", {"u1001", group_role::administrator, "", ""}, now + 1);
  // These four share one join time, so time alone does not order them.
  for (auto id : {"u1003", "u1004", "u1005", "u1006"}) {
    db.groups.add_member("g2002", {id, group_role::member, "", ""}, now + 2);
  }

  // Comes after the users because its group takes u1001 to u1006 as members. Passing the hash on
  // saves another slow Argon2 run.
  seed_demo_targets(db, hash, now);

  using enum conversation_type;
  // Lines are sent in list order. A sender must belong to the target group, and those writing to
  // g2002 are its owner and its administrator, as that group is muted.
  const std::vector<demo_line> history{
      {"u1002", private_chat, "u1001", "书瑶，明天的评审会改到下午三点了"},
      {"u1001", private_chat, "u1002", "收到，我把原型再过一遍"},
      {"u1002", private_chat, "u1001", "好的，登录页的二维码流程记得一起演示"},
      {"u1003", private_chat, "u1001", "图标的新稿发你邮箱了，有空看看～"},
      {"u1001", private_chat, "u1003", "看到了，配色比上一版舒服多了"},
      {"u1004", private_chat, "u1001", "Hi Shuyao, could you share the release checklist?"},
      {"u1001", private_chat, "u1004", "Sure, I will post it in the group this afternoon."},
      {"u1006", private_chat, "u1001", "Thanks for the onboarding docs, they helped a lot!"},
      {"u1001", group, "g2001", "大家好，本周周会议程：版本进度、设计评审、发布计划"},
      {"u1003", group, "g2001", "设计稿已经更新到共享盘"},
      {"u1004", group, "g2001", "Build 0.1.0 passes all tests on my machine."},
      {"u1002", group, "g2001", "@林书瑶 发布说明我来写，周五前给你",
       json{{"type", 2}, {"userIdList", {"u1001"}}, {"mentionedContent", ""}}},
      {"u1005", group, "g2001", "我负责回归测试，明天同步结果"},
      {"u1002", group, "g2002", "欢迎加入 Velmora！公告群仅用于通知，讨论请到各项目群"},
      {"u1001", group, "g2002", "本周五 18:00 起服务器维护两小时，请提前保存工作"},
  };
  for (const auto& line : history) say(im, line);
  tx.commit();
}

}  // namespace velmora::devstack
