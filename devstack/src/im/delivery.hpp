#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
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

  // Assigns the user's next seq to `event`, stores it and queues its push.
  void record(const std::string& user_id, const json& event);
  // The same for an event already written as JSON text (without `seq`), so that one text
  // serves every member who sees the event alike.
  void record_text(const std::string& user_id, std::string_view event_text);
  // Pushes an event that is not kept (seq 0) to the user's online sessions at once.
  void push_transient(const std::string& user_id, json event);
  void flush();
  // Drops queued pushes after a rolled-back transaction.
  void discard() { pending_.clear(); }

 private:
  stores& db_;
  session_hub& hub_;
  std::vector<std::pair<std::string, std::string>> pending_;
};

std::string push_frame(const json& event);

}  // namespace velmora::devstack
