/*
 * Adds six users and one group, using the caller's hash, time and transaction. The accounts u1001
 * to u1006 must already be inserted, because the group takes them as members.
 */
#include "seed/demo_targets.hpp"

namespace velmora::devstack {

void seed_demo_targets(stores& db, const std::string& password_hash, std::int64_t now) {
  const std::pair<const char*, const char*> screen_users[]{
      {"demo_user_123", "图片粘贴演示"},          {"layout_test_123", "布局测试"},
      {"send_options_demo_123", "发送选项演示"},  {"image_upload_demo_123", "图片上传演示"},
      {"smart_send_demo_123", "智能发送演示"},    {"emoji_demo_123", "Emoji发送演示"},
  };
  for (auto [id, nickname] : screen_users) {
    db.users.insert(
        user_record{id, nickname, "", std::nullopt, std::nullopt, std::nullopt, password_hash});
  }
  db.groups.insert(group_record{"demo_group_123", "演示群聊", "", "u1001", false});
  db.groups.add_member("demo_group_123", {"u1001", group_role::owner, "", ""}, now);
  // The owner u1001 was added above and is left out here; the other five share one join time.
  for (auto id : {"u1002", "u1003", "u1004", "u1005", "u1006"}) {
    db.groups.add_member("demo_group_123", {id, group_role::member, "", ""}, now + 1);
  }
}

}  // namespace velmora::devstack
