/*
 * Stores messages and answers what one viewer sees of a conversation. Rows are found by
 * conversation type and key, and ids, which grow in insertion order, serve for paging, read
 * positions and finding the newest message. Deletion is per viewer: delete_for adds a row to
 * deleted_messages, which latest, page and unread filter out, while a recall changes the message
 * itself for everyone.
 */
#include "storage/message_store.hpp"

#include "storage/message_rows.hpp"

namespace velmora::devstack {
namespace {

// The clause becomes part of the SQL text, so it holds only fixed text and parameters; values are
// bound.
std::string select_messages(std::string_view where) {
  return "SELECT " + std::string(message_columns) + " FROM messages " + std::string(where);
}

// Takes the viewer as ?3, so a query that appends this must bind the viewer third and already have
// a WHERE clause.
constexpr std::string_view not_deleted =
    " AND NOT EXISTS (SELECT 1 FROM deleted_messages d WHERE d.user_id = ?3 AND "
    "d.message_id = messages.id)";

}  // namespace

std::string conversation_key_of(conversation_type type, const std::string& sender_id,
                                const std::string& target_id) {
  // A group or system key is the target itself. In a private chat the smaller id comes first, so
  // u1 writing to u2 and u2 writing to u1 both give "u1|u2".
  if (type != conversation_type::private_chat) return target_id;
  // User ids never hold '|' (they are checked against the users table before use).
  return sender_id < target_id ? sender_id + "|" + target_id : target_id + "|" + sender_id;
}

void message_store::insert(message_record& m) {
  db_.prepare(
         "INSERT INTO messages (uid, conversation_type, conversation_key, sender_id, "
         "target_id, message_type, content, sent_time, client_id, is_counted, is_recalled, "
         "mentions_all, mentioned_ids, is_system) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)")
      .bind(m.uid, static_cast<int>(m.type), m.conversation_key, m.sender_id, m.target_id,
            m.message_type, m.content, m.sent_time, m.client_id, m.is_counted, m.is_recalled,
            m.mentions_all, m.mentioned_ids, m.is_system)
      .run();
  // The id belongs to the latest insert on this connection, so it is read before anything else is
  // inserted.
  m.id = db_.last_insert_rowid();
}

std::optional<message_record> message_store::find_by_uid(const std::string& uid) {
  auto query = db_.prepare(select_messages("WHERE uid = ?1"));
  query.bind(uid);
  if (!query.step()) return std::nullopt;
  return read_message(query);
}

std::optional<message_record> message_store::find_by_client_id(const std::string& sender_id,
                                                               const std::string& client_id) {
  auto query = db_.prepare(select_messages("WHERE sender_id = ?1 AND client_id = ?2"));
  query.bind(sender_id, client_id);
  if (!query.step()) return std::nullopt;
  return read_message(query);
}

// The row keeps its id and place, so page and latest still return it with the new content, while
// unread stops counting it. The text index is separate: message_search::remove takes the message
// out of that.
void message_store::mark_recalled(std::int64_t id, const std::string& content) {
  db_.prepare("UPDATE messages SET is_recalled = 1, content = ?2 WHERE id = ?1")
      .bind(id, content)
      .run();
}

std::int64_t message_store::newest_sent_time() {
  auto query = db_.prepare("SELECT coalesce(max(sent_time), 0) FROM messages");
  query.step();
  return query.integer(0);
}

std::optional<message_record> message_store::latest(conversation_type type, const std::string& key,
                                                    const std::string& viewer) {
  auto query =
      db_.prepare(select_messages("WHERE conversation_type = ?1 AND conversation_key = ?2") +
                  std::string(not_deleted) + " ORDER BY id DESC LIMIT 1");
  query.bind(static_cast<int>(type), key, viewer);
  if (!query.step()) return std::nullopt;
  return read_message(query);
}

std::vector<message_record> message_store::page(conversation_type type, const std::string& key,
                                                const std::string& viewer, std::int64_t before_id,
                                                std::int64_t count) {
  // before_id is exclusive, so the last id of one page is the before_id of the next. With ids 1 to
  // 5, before_id 4 and count 2 give 3 and 2.
  auto query = db_.prepare(
      select_messages("WHERE conversation_type = ?1 AND conversation_key = ?2 AND id < ?4") +
      std::string(not_deleted) + " ORDER BY id DESC LIMIT ?5");
  query.bind(static_cast<int>(type), key, viewer, before_id, count);
  std::vector<message_record> messages;
  while (query.step()) messages.push_back(read_message(query));
  return messages;
}

unread_state message_store::unread(conversation_type type, const std::string& key,
                                   const std::string& viewer, std::int64_t read_message_id) {
  // The commas around the viewer's id make the match exact: u1 looks for ",u1," and is not found
  // in ",u12,u3,". max() turns the per-row 0 or 1 into "at least one row", and coalesce gives 0
  // when no row is unread.
  auto query = db_.prepare(
      "SELECT count(*), coalesce(max(mentions_all = 1 OR instr(mentioned_ids, ',' || ?3 || ',') "
      "> 0), 0) FROM messages WHERE conversation_type = ?1 AND conversation_key = ?2 AND "
      "id > ?4 AND sender_id <> ?3 AND is_counted = 1 AND is_recalled = 0" +
      std::string(not_deleted));
  query.bind(static_cast<int>(type), key, viewer, read_message_id);
  query.step();
  return unread_state{query.integer(0), query.integer(1) != 0};
}

// Has no viewer filter, so a message the viewer deleted still counts as the newest; 0 when the
// conversation is empty.
std::int64_t message_store::newest_id(conversation_type type, const std::string& key) {
  auto query = db_.prepare(
      "SELECT coalesce(max(id), 0) FROM messages WHERE conversation_type = ?1 AND "
      "conversation_key = ?2");
  query.bind(static_cast<int>(type), key);
  query.step();
  return query.integer(0);
}

std::int64_t message_store::newest_id_sent_by(conversation_type type, const std::string& key,
                                              std::int64_t sent_time) {
  auto query = db_.prepare(
      "SELECT coalesce(max(id), 0) FROM messages WHERE conversation_type = ?1 AND "
      "conversation_key = ?2 AND sent_time <= ?3");
  query.bind(static_cast<int>(type), key, sent_time);
  query.step();
  return query.integer(0);
}

std::vector<std::string> message_store::delete_for(conversation_type type, const std::string& key,
                                                   const std::string& viewer,
                                                   const std::vector<std::string>& uids) {
  std::vector<std::string> deleted;
  for (const auto& uid : uids) {
    // The uid must belong to this very conversation; one from elsewhere is skipped and left out of
    // the result.
    auto query = db_.prepare(
        "SELECT id FROM messages WHERE uid = ?1 AND conversation_type = ?2 AND "
        "conversation_key = ?3");
    query.bind(uid, static_cast<int>(type), key);
    if (!query.step()) continue;
    // Deleting a message again changes nothing, yet its uid is still returned as matched.
    db_.prepare("INSERT OR IGNORE INTO deleted_messages (user_id, message_id) VALUES (?1, ?2)")
        .bind(viewer, query.integer(0))
        .run();
    deleted.push_back(uid);
  }
  return deleted;
}

}  // namespace velmora::devstack
