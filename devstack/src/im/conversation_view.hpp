#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// The target of a message as `viewer` names it: the other user for a private message.
std::string target_for(const message_record& message, const std::string& viewer);

// The wire records of docs/im-protocol.md, seen from one user's side.
json message_json(const message_record& message, const std::string& viewer,
                  bool is_persisted = true);
json conversation_json(stores& db, const std::string& viewer, conversation_type type,
                       const std::string& target_id);

// Whether `viewer` may talk in this conversation: 4040 for an unknown user or group, 4030
// for a group the viewer is not in or a private chat with oneself.
result<void> check_target(stores& db, const std::string& viewer, conversation_type type,
                          const std::string& target_id);

// The users who receive what happens in a conversation: both sides, or every member.
std::vector<std::string> conversation_members(stores& db, const std::string& viewer,
                                              conversation_type type, const std::string& target_id);

}  // namespace velmora::devstack
