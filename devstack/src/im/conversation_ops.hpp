#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "im/delivery.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// The user's conversation list and per-conversation settings, and the event log (sync).
// Runs on the I/O thread; errors carry IM protocol codes.
class conversation_ops {
 public:
  conversation_ops(stores& db, delivery& out) : db_(db), out_(out) {}

  result<json> list(const std::string& user_id, std::int64_t count,
                    std::optional<std::int64_t> before);
  result<json> get(const std::string& user_id, conversation_type type,
                   const std::string& target_id);
  // Moves the read mark to the newest message, or to the newest sent at or before `up_to`;
  // the mark never moves backwards.
  result<json> clear_unread(const std::string& user_id, conversation_type type,
                            const std::string& target_id, std::optional<std::int64_t> up_to);
  result<json> set_top(const std::string& user_id, conversation_type type,
                       const std::string& target_id, bool is_top);
  result<json> set_do_not_disturb(const std::string& user_id, conversation_type type,
                                  const std::string& target_id, bool is_do_not_disturb);
  result<json> remove(const std::string& user_id, conversation_type type,
                      const std::string& target_id);
  result<json> sync(const std::string& user_id, std::int64_t since, std::int64_t limit);

 private:
  // Loads (or starts) the user's state, lets `change` edit it, saves it and records a
  // `conversation` event with the new record.
  template <class Change>
  result<json> update(const std::string& user_id, conversation_type type,
                      const std::string& target_id, Change change);

  stores& db_;
  delivery& out_;
};

}  // namespace velmora::devstack
