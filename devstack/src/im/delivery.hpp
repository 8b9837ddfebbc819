#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "im/session_hub.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// Writes events to users' logs and pushes them once they are committed. Usage: open a
// transaction, `record` each event, commit, then `flush`. A push never reaches a client for
// an event that was rolled back.
class delivery {
 public:
  delivery(stores& db, session_hub& hub) : db_(db), hub_(hub) {}

  // Stores an event for one user and queues its push.
  void record(const std::string& user_id, const json& event);
  // The same for an event already written as JSON text (without `seq`).
  void record_text(const std::string& user_id, std::string_view event_text);
  // Stores one event for all `members` of a group, written once however many they are, and
  // queues its push to each; `sender` sees `sender_text`, everyone else `event_text`.
  void record_group(const std::string& group_id, const std::vector<std::string>& members,
                    const std::string& sender, std::string_view event_text,
                    std::string_view sender_text);
  // Pushes an event that is not kept (seq 0) to the user's online sessions at once.
  void push_transient(const std::string& user_id, json event);
  void flush();
  // Drops queued pushes after a rolled-back transaction.
  void discard();
  // The user's newest seq.
  std::int64_t current_seq(const std::string& user_id);

 private:
  // Counts a new event of the user (stored already) and queues its push if they are online.
  void count_and_push(const std::string& user_id, std::string_view event_text);

  stores& db_;
  session_hub& hub_;
  std::vector<std::pair<std::string, std::string>> pending_;
  // Each user's newest seq, once counted: every event passes through here, so it stays right
  // and a group message costs no database work per member.
  std::unordered_map<std::string, std::int64_t> seqs_;
};

std::string push_frame(const json& event);

}  // namespace velmora::devstack
