/*
 * Keeps one shared event log and works out each user's own numbering when it is read. A group
 * event is stored once, and membership spans decide whom it reaches. A user's seq counts the
 * events that reach them; seq_marks holds known pairs of seq and gid from which a count can start.
 * Pruning first makes sure that every user has a mark at or past the cut, so numbering goes on
 * unchanged after the events are gone.
 */
#include "storage/event_store.hpp"

#include <algorithm>
#include <limits>

namespace velmora::devstack {
namespace {

// Passed as ?3 when there is no upper bound; a span whose until_gid is null then stays open to the
// end.
constexpr std::int64_t no_end = std::numeric_limits<std::int64_t>::max();

// The events that reach user ?1 with gid in (?2, ?3]: their own, and their groups' within
// each membership span. Ordered by gid.
constexpr std::string_view user_events =
    "SELECT gid, body FROM log_events WHERE user_id = ?1 AND gid > ?2 AND gid <= ?3 "
    "UNION ALL "
    "SELECT e.gid, CASE WHEN e.sender_id = ?1 AND e.sender_body IS NOT NULL THEN e.sender_body "
    "ELSE e.body END FROM membership_spans s JOIN log_events e ON e.group_id = s.group_id AND "
    "e.gid > max(s.after_gid, ?2) AND e.gid <= min(coalesce(s.until_gid, ?3), ?3) "
    "WHERE s.user_id = ?1 AND coalesce(s.until_gid, ?3) > ?2";

}  // namespace

// Puts seq in front of an event's fields by splicing text, without parsing, so the text must start
// with its opening brace. With seq 7, {"a":1} becomes {"seq":7,"a":1}, and {} becomes {"seq":7}
// with no comma.
std::string with_seq(std::int64_t seq, std::string_view event_text) {
  std::string text;
  text.reserve(event_text.size() + 24);
  text.append("{\"seq\":").append(std::to_string(seq));
  if (event_text.size() > 2) text.append(",");
  text.append(event_text.substr(1));
  return text;
}

std::int64_t event_store::append_personal(const std::string& user_id, std::string_view body,
                                          std::int64_t at) {
  db_.prepare("INSERT INTO log_events (user_id, body, created_at) VALUES (?1, ?2, ?3)")
      .bind(user_id, body, at)
      .run();
  // Read this before any other insert on the connection, which would replace the value.
  return db_.last_insert_rowid();
}

// One row serves the whole group: on reading, the sender gets sender_body unless it is null, and
// other members get body.
std::int64_t event_store::append_group(const std::string& group_id, const std::string& sender_id,
                                       std::string_view body, std::string_view sender_body,
                                       std::int64_t at) {
  db_.prepare(
         "INSERT INTO log_events (group_id, sender_id, body, sender_body, created_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(group_id, sender_id, body, sender_body, at)
      .run();
  return db_.last_insert_rowid();
}

std::int64_t event_store::newest_gid() {
  auto query = db_.prepare("SELECT coalesce(max(gid), 0) FROM log_events");
  query.step();
  return query.integer(0);
}

event_store::mark event_store::newest_mark(const std::string& user_id) {
  auto query =
      db_.prepare("SELECT seq, gid FROM seq_marks WHERE user_id = ?1 ORDER BY seq DESC LIMIT 1");
  query.bind(user_id);
  if (!query.step()) return {};
  return {query.integer(0), query.integer(1)};
}

// The lower bound is exclusive and the upper inclusive, so counts over adjoining ranges add up
// without counting an event twice.
std::int64_t event_store::count_between(const std::string& user_id, std::int64_t after,
                                        std::int64_t up_to) {
  auto query = db_.prepare("SELECT count(*) FROM (" + std::string(user_events) + ")");
  query.bind(user_id, after, up_to);
  query.step();
  return query.integer(0);
}

void event_store::put_mark(const std::string& user_id, std::int64_t seq, std::int64_t gid) {
  // One seq may hold for a range of gids (no event of the user in between): keep the newest,
  // which pruning keeps longest.
  db_.prepare(
         "INSERT INTO seq_marks (user_id, seq, gid) VALUES (?1, ?2, ?3) ON CONFLICT (user_id, "
         "seq) DO UPDATE SET gid = max(gid, excluded.gid)")
      .bind(user_id, seq, gid)
      .run();
}

// With the newest mark at seq 40 and three later events that reach the user, the result is 43.
std::int64_t event_store::current_seq(const std::string& user_id) {
  auto base = newest_mark(user_id);
  return base.seq + count_between(user_id, base.gid, no_end);
}

// The given seq must be the user's number as of the newest event in the log; a wrong one would
// shift the numbers counted from this mark.
void event_store::mark_current(const std::string& user_id, std::int64_t seq) {
  put_mark(user_id, seq, newest_gid());
}

std::vector<stored_event> event_store::since(const std::string& user_id, std::int64_t since,
                                             std::int64_t limit) {
  // Count from the newest mark at or before `since`; below the oldest mark, events were pruned.
  mark base;
  auto at_or_before = db_.prepare(
      "SELECT seq, gid FROM seq_marks WHERE user_id = ?1 AND seq <= ?2 ORDER BY seq DESC LIMIT 1");
  at_or_before.bind(user_id, since);
  if (at_or_before.step()) {
    base = {at_or_before.integer(0), at_or_before.integer(1)};
  } else {
    // No mark is low enough, so the page starts at the oldest one. The first seq returned can then
    // be higher than since + 1.
    auto oldest =
        db_.prepare("SELECT seq, gid FROM seq_marks WHERE user_id = ?1 ORDER BY seq LIMIT 1");
    oldest.bind(user_id);
    if (oldest.step()) base = {oldest.integer(0), oldest.integer(1)};
  }
  // A mark at seq 40 and since 45 skip 5 events, and the page starts at seq 46. If since lies
  // below the oldest mark, the difference is negative and nothing is skipped.
  auto skip = std::max<std::int64_t>(0, since - base.seq);
  auto query = db_.prepare("SELECT gid, body FROM (" + std::string(user_events) +
                           ") ORDER BY gid LIMIT ?4 OFFSET ?5");
  query.bind(user_id, base.gid, no_end, limit, skip);
  std::vector<stored_event> events;
  std::int64_t first_gid = 0;
  while (query.step()) {
    auto seq = base.seq + skip + static_cast<std::int64_t>(events.size()) + 1;
    if (events.empty()) first_gid = query.integer(0);
    events.push_back(stored_event{seq, with_seq(seq, query.text(1))});
  }
  // A long count from the mark: remember where this page starts, so the next is cheap.
  constexpr std::int64_t long_count = 200;
  // If the page starts with seq 346 at gid 5000, the mark is 345 at 4999. The same request then
  // finds that mark and skips nothing.
  if (skip > long_count && !events.empty()) {
    put_mark(user_id, events.front().seq - 1, first_gid - 1);
  }
  return events;
}

void event_store::prune(std::int64_t older_than) {
  // Events are created in gid order (times can step back, so this is the first kept one).
  std::int64_t horizon = 0;
  {
    auto first_kept =
        db_.prepare("SELECT gid FROM log_events WHERE created_at >= ?1 ORDER BY gid LIMIT 1");
    first_kept.bind(older_than);
    // When no event is recent enough to keep, the horizon is the newest gid and the whole log
    // goes.
    horizon = first_kept.step() ? first_kept.integer(0) - 1 : newest_gid();
  }
  {
    auto oldest = db_.prepare("SELECT coalesce(min(gid), 0) FROM log_events");
    oldest.step();
    // The log is empty or starts past the horizon, so the walk over all users is spared.
    if (oldest.integer(0) == 0 || oldest.integer(0) > horizon) return;
  }

  transaction tx(db_);
  std::vector<std::string> users;
  {
    auto all = db_.prepare("SELECT id FROM users");
    while (all.step()) users.push_back(all.text(0));
  }
  for (const auto& user : users) {
    auto base = newest_mark(user);
    // Such a mark outlives the deletes below and already anchors the user's numbering.
    if (base.gid >= horizon) continue;
    // This counts rows that are about to be deleted, so it must come before the DELETE.
    put_mark(user, base.seq + count_between(user, base.gid, horizon), horizon);
  }
  db_.prepare("DELETE FROM log_events WHERE gid <= ?1").bind(horizon).run();
  // Strictly below, unlike the events, so that the marks just placed at the horizon stay.
  db_.prepare("DELETE FROM seq_marks WHERE gid < ?1").bind(horizon).run();
  // A span that ended by the horizon covers only deleted events. An open span has a null
  // until_gid, fails the comparison and stays.
  db_.prepare("DELETE FROM membership_spans WHERE until_gid <= ?1").bind(horizon).run();
  tx.commit();
}

}  // namespace velmora::devstack
