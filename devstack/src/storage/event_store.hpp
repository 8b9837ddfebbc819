#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.hpp"

namespace velmora::devstack {

struct stored_event {
  std::int64_t seq = 0;
  std::string body;  // the event's JSON text, `seq` included
};

// Everything that changes what users see, in one global order (`gid`). A personal event is
// written for one user; a group event is written once for a whole group, and reaches the
// members whose membership span holds it. A user's `seq` numbers the events that reach them
// in `gid` order: it is never stored per event, but counted from marks ("the user's events
// up to gid G number S"), which also survive the pruning of old events.
class event_store {
 public:
  explicit event_store(database& db) : db_(db) {}

  // Stores an event; returns its gid. `sender_body`, when given, is what `sender_id` sees of
  // a group event.
  std::int64_t append_personal(const std::string& user_id, std::string_view body, std::int64_t at);
  std::int64_t append_group(const std::string& group_id, const std::string& sender_id,
                            std::string_view body, std::string_view sender_body, std::int64_t at);
  // The user's newest seq as of now, counted from their newest mark.
  std::int64_t current_seq(const std::string& user_id);
  // Remembers the user's current seq, so that later counts start from here.
  void mark_current(const std::string& user_id, std::int64_t seq);
  // The user's events with seq above `since`, oldest first, at most `limit`. When events
  // after `since` were pruned, the first one returned has a seq above since + 1.
  std::vector<stored_event> since(const std::string& user_id, std::int64_t since,
                                  std::int64_t limit);
  // Drops events created before `older_than`, marking every user's seq at that point first.
  void prune(std::int64_t older_than);

 private:
  struct mark {
    std::int64_t seq = 0;
    std::int64_t gid = 0;
  };
  std::int64_t newest_gid();
  mark newest_mark(const std::string& user_id);
  void put_mark(const std::string& user_id, std::int64_t seq, std::int64_t gid);
  // The user's events with gid in (after, up_to].
  std::int64_t count_between(const std::string& user_id, std::int64_t after, std::int64_t up_to);

  database& db_;
};

// Adds `"seq": seq` in front of the members of an event's JSON text.
std::string with_seq(std::int64_t seq, std::string_view event_text);

}  // namespace velmora::devstack
