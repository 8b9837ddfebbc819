#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "im/delivery.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

struct outgoing_message {
  conversation_type type = conversation_type::private_chat;
  std::string target_id;
  std::string message_type;
  json content;
  std::optional<std::string> client_id;
  bool is_persisted = true;
  bool is_counted = true;
  // Sent by the service for the business server; see `send_notice`.
  bool is_system = false;
};

// Message types only the service may send: clients are refused them, so that nobody can
// forge a group notice ("ST:GrpNtf") naming other members.
bool is_system_only_type(std::string_view message_type);

// Sending, recalling, deleting and reading messages. Runs on the I/O thread; errors carry
// IM protocol codes.
class message_ops {
 public:
  message_ops(stores& db, delivery& out) : db_(db), out_(out) {}

  // Stores the message and delivers it to every member of a conversation the sender belongs
  // to. A client's send: system-only types are refused (4031).
  result<json> send(const std::string& sender, const outgoing_message& message);
  // A group notice from the business server in the operator's name, who may have just left
  // the group. `also_notify` are users outside the group who receive it too (kicked members
  // learn of the kick this way). The notice is marked `isSystemMessage`.
  void send_notice(const std::string& operator_id, const outgoing_message& notice,
                   const std::vector<std::string>& also_notify);
  result<json> recall(const std::string& user_id, const std::string& message_uid);
  result<json> remove(const std::string& user_id, conversation_type type,
                      const std::string& target_id, const std::vector<std::string>& uids);
  result<json> history(const std::string& user_id, conversation_type type,
                       const std::string& target_id, std::optional<std::int64_t> before,
                       std::int64_t count);

  // The user's messages whose searchable text holds `keyword` (trimmed, 1 to 100
  // characters), newest first, in one conversation or in all the user may read.
  result<json> search(const std::string& user_id, const std::string& keyword,
                      const std::optional<std::pair<conversation_type, std::string>>& conversation,
                      std::optional<std::int64_t> before, std::int64_t count);

  static constexpr std::int64_t recall_period_ms = 120'000;
  static constexpr std::size_t max_content_bytes = 64 * 1024;

 private:
  std::int64_t next_sent_time();
  // Writes a `message` or `recall` event for each recipient of the message.
  void record_for(const std::vector<std::string>& recipients, const std::string& sender,
                  const message_record& message, std::string_view event_type);
  result<json> deliver(const std::string& sender, const outgoing_message& message,
                       const std::vector<std::string>& also_notify);

  stores& db_;
  delivery& out_;
  std::int64_t last_sent_time_ = -1;
};

}  // namespace velmora::devstack
