#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/database.hpp"

namespace velmora::devstack {

struct stored_event {
  std::int64_t seq = 0;
  std::string body;  // the event's JSON text, `seq` included
};

// Each user's event log, the source of sync. The counter lives apart from the events so that
// pruning old events never lets a `seq` be issued twice.
class event_store {
 public:
  explicit event_store(database& db) : db_(db) {}

  // Takes the user's next seq; the caller stores the event under it in the same transaction.
  std::int64_t next_seq(const std::string& user_id);
  void append(const std::string& user_id, std::int64_t seq, const std::string& body,
              std::int64_t at);
  std::int64_t current_seq(const std::string& user_id);
  std::vector<stored_event> since(const std::string& user_id, std::int64_t since,
                                  std::int64_t limit);
  void prune(std::int64_t older_than);

 private:
  database& db_;
};

}  // namespace velmora::devstack
