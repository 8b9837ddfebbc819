#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/database.hpp"
#include "storage/message_store.hpp"

namespace velmora::devstack {

// One user's view of one conversation: whether it is in the list, pin, do-not-disturb and
// the read mark.
struct conversation_state {
  std::string user_id;
  conversation_type type = conversation_type::private_chat;
  std::string target_id;  // from the user's side
  bool is_listed = false;
  bool is_top = false;
  bool is_do_not_disturb = false;
  std::int64_t read_message_id = 0;
  std::int64_t created_at = 0;
};

class conversation_store {
 public:
  explicit conversation_store(database& db) : db_(db) {}

  std::optional<conversation_state> find(const std::string& user_id, conversation_type type,
                                         const std::string& target_id);
  std::vector<conversation_state> listed(const std::string& user_id);
  void save(const conversation_state& state);
  // Puts the conversation in the user's list (a new message arrived), creating the user's
  // state for it at `at` when there is none.
  void ensure_listed(const std::string& user_id, conversation_type type,
                     const std::string& target_id, std::int64_t at);

 private:
  database& db_;
};

}  // namespace velmora::devstack
