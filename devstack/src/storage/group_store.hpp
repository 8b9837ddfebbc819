#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/database.hpp"

namespace velmora::devstack {

// Member roles as the client reads them.
enum class group_role : int { owner = 0, member = 1, administrator = 2 };

struct group_record {
  std::string id;
  std::string name;
  std::string portrait_uri;  // empty: the generated avatar is served
  std::string creator_id;
  bool is_mute = false;
};

struct member_record {
  std::string user_id;
  group_role role = group_role::member;
  std::string group_nickname;
  std::string display_name;
};

// Groups and their members. Members are listed owner first, then administrators, then by
// the time they joined.
class group_store {
 public:
  explicit group_store(database& db) : db_(db) {}

  std::optional<group_record> find(const std::string& id);
  void insert(const group_record& group);
  void set_creator(const std::string& group_id, const std::string& user_id);

  std::vector<member_record> members(const std::string& group_id);
  std::vector<std::string> member_ids(const std::string& group_id);
  std::optional<group_role> role_of(const std::string& group_id, const std::string& user_id);
  std::int64_t member_count(const std::string& group_id);
  void add_member(const std::string& group_id, const member_record& member, std::int64_t at);
  void set_role(const std::string& group_id, const std::string& user_id, group_role role);
  void remove_member(const std::string& group_id, const std::string& user_id);

  std::vector<group_record> groups_of(const std::string& user_id, std::int64_t offset,
                                      std::int64_t limit);

 private:
  database& db_;
};

}  // namespace velmora::devstack
