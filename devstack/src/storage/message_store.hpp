#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/database.hpp"

namespace velmora::devstack {

enum class conversation_type : int { private_chat = 1, group = 3, system = 6 };

// A message as stored. `target_id` is the target as the sender named it (the peer for a
// private message, the group otherwise); `conversation_key` names the conversation for both
// sides of a private chat.
struct message_record {
  std::int64_t id = 0;
  std::string uid;
  conversation_type type = conversation_type::private_chat;
  std::string conversation_key;
  std::string sender_id;
  std::string target_id;
  std::string message_type;
  std::string content;  // JSON text, passed through unchanged
  std::int64_t sent_time = 0;
  std::optional<std::string> client_id;
  bool is_counted = true;
  bool is_recalled = false;
  // Sent by the service on behalf of the business server (group notices), never by a client.
  bool is_system = false;
  bool mentions_all = false;
  std::string mentioned_ids;  // ",a,b," so that one id can be matched with instr()
};

struct unread_state {
  std::int64_t count = 0;
  bool has_mentioned = false;
};

// The key shared by both sides of a conversation.
std::string conversation_key_of(conversation_type type, const std::string& sender_id,
                                const std::string& target_id);

class message_store {
 public:
  explicit message_store(database& db) : db_(db) {}

  // Stores the message and sets its `id`.
  void insert(message_record& message);
  std::optional<message_record> find_by_uid(const std::string& uid);
  std::optional<message_record> find_by_client_id(const std::string& sender_id,
                                                  const std::string& client_id);
  void mark_recalled(std::int64_t id, const std::string& content);
  std::int64_t newest_sent_time();

  // Queries from one viewer's side: messages the viewer deleted are left out.
  std::optional<message_record> latest(conversation_type type, const std::string& key,
                                       const std::string& viewer);
  // Newest first, at most `count`, with id below `before_id`.
  std::vector<message_record> page(conversation_type type, const std::string& key,
                                   const std::string& viewer, std::int64_t before_id,
                                   std::int64_t count);
  unread_state unread(conversation_type type, const std::string& key, const std::string& viewer,
                      std::int64_t read_message_id);
  std::int64_t newest_id(conversation_type type, const std::string& key);
  // The newest message of the conversation sent at or before `sent_time`; 0 when none.
  std::int64_t newest_id_sent_by(conversation_type type, const std::string& key,
                                 std::int64_t sent_time);
  // Hides the messages of this conversation with these uids from the viewer; returns the
  // uids that matched.
  std::vector<std::string> delete_for(conversation_type type, const std::string& key,
                                      const std::string& viewer,
                                      const std::vector<std::string>& uids);

 private:
  database& db_;
};

}  // namespace velmora::devstack
