/*
 * Keeps one row per user, conversation type and target, so the two sides of a private chat have
 * separate states. Both writers are upserts on that key and need no earlier read: save replaces
 * the flags and the read mark, while ensure_listed changes nothing but the listed flag of an
 * existing row.
 */
#include "storage/conversation_store.hpp"

namespace velmora::devstack {
namespace {

// Spelled out in each query: g++ 12 warns falsely on std::string concatenation here.
#define VELMORA_STATE_COLUMNS                                                                  \
  "SELECT user_id, conversation_type, target_id, is_listed, is_top, is_dnd, read_message_id, " \
  "created_at FROM conversations "

// Columns are read by position, so this order must follow VELMORA_STATE_COLUMNS: 0 to 2 are the
// key, 3 to 5 the flags, 6 the read mark and 7 the creation time.
conversation_state read_state(const statement& row) {
  return conversation_state{row.text(0),         static_cast<conversation_type>(row.integer(1)),
                            row.text(2),         row.integer(3) != 0,
                            row.integer(4) != 0, row.integer(5) != 0,
                            row.integer(6),      row.integer(7)};
}

}  // namespace

std::optional<conversation_state> conversation_store::find(const std::string& user_id,
                                                           conversation_type type,
                                                           const std::string& target_id) {
  auto query = db_.prepare(VELMORA_STATE_COLUMNS
                           "WHERE user_id = ?1 AND conversation_type = ?2 AND target_id = ?3");
  query.bind(user_id, static_cast<int>(type), target_id);
  if (!query.step()) return std::nullopt;
  return read_state(query);
}

// The query sets no order, so a caller that needs one has to sort.
std::vector<conversation_state> conversation_store::listed(const std::string& user_id) {
  auto query = db_.prepare(VELMORA_STATE_COLUMNS "WHERE user_id = ?1 AND is_listed = 1");
  query.bind(user_id);
  std::vector<conversation_state> states;
  while (query.step()) states.push_back(read_state(query));
  return states;
}

// The creation time counts only on insert. On a conflict ?8 is not used, so the first value stands
// even if the state carries another.
void conversation_store::save(const conversation_state& s) {
  db_.prepare(
         "INSERT INTO conversations (user_id, conversation_type, target_id, is_listed, "
         "is_top, is_dnd, read_message_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
         "ON CONFLICT (user_id, conversation_type, target_id) DO UPDATE SET "
         "is_listed = ?4, is_top = ?5, is_dnd = ?6, read_message_id = ?7")
      .bind(s.user_id, static_cast<int>(s.type), s.target_id, s.is_listed, s.is_top,
            s.is_do_not_disturb, s.read_message_id, s.created_at)
      .run();
}

// A row that is already listed fails the WHERE and is not written again, which keeps repeated
// messages cheap. Pin, do-not-disturb and the read mark survive relisting.
void conversation_store::ensure_listed(const std::string& user_id, conversation_type type,
                                       const std::string& target_id, std::int64_t at) {
  db_.prepare(
         "INSERT INTO conversations (user_id, conversation_type, target_id, is_listed, "
         "created_at) VALUES (?1, ?2, ?3, 1, ?4) "
         "ON CONFLICT (user_id, conversation_type, target_id) DO UPDATE SET is_listed = 1 "
         "WHERE is_listed = 0")
      .bind(user_id, static_cast<int>(type), target_id, at)
      .run();
}

}  // namespace velmora::devstack
