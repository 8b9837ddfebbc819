#include "storage/event_store.hpp"

namespace velmora::devstack {

std::int64_t event_store::next_seq(const std::string& user_id) {
  auto query = db_.prepare(
      "INSERT INTO user_seq (user_id, seq) VALUES (?1, 1) "
      "ON CONFLICT (user_id) DO UPDATE SET seq = seq + 1 RETURNING seq");
  query.bind(user_id);
  query.step();
  auto seq = query.integer(0);
  while (query.step()) {
  }
  return seq;
}

void event_store::append(const std::string& user_id, std::int64_t seq, const std::string& body,
                         std::int64_t at) {
  db_.prepare("INSERT INTO events (user_id, seq, body, created_at) VALUES (?1, ?2, ?3, ?4)")
      .bind(user_id, seq, body, at)
      .run();
}

std::int64_t event_store::current_seq(const std::string& user_id) {
  auto query = db_.prepare("SELECT seq FROM user_seq WHERE user_id = ?1");
  query.bind(user_id);
  return query.step() ? query.integer(0) : 0;
}

std::vector<stored_event> event_store::since(const std::string& user_id, std::int64_t since,
                                             std::int64_t limit) {
  auto query = db_.prepare(
      "SELECT seq, body FROM events WHERE user_id = ?1 AND seq > ?2 ORDER BY seq LIMIT ?3");
  query.bind(user_id, since, limit);
  std::vector<stored_event> events;
  while (query.step()) events.push_back(stored_event{query.integer(0), query.text(1)});
  return events;
}

void event_store::prune(std::int64_t older_than) {
  db_.prepare("DELETE FROM events WHERE created_at < ?1").bind(older_than).run();
}

}  // namespace velmora::devstack
