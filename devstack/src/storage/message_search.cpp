#include "storage/message_search.hpp"

#include "storage/message_rows.hpp"

namespace velmora::devstack {
namespace {

// A string member of `messages.content`, or NULL.
std::string text_at(std::string_view path) {
  std::string quoted = "'" + std::string(path) + "'";
  return "CASE WHEN json_type(content, " + quoted + ") = 'text' THEN json_extract(content, " +
         quoted + ") END";
}

// The searchable text of a row of `messages`; NULL for types without any.
std::string searchable_text() {
  return "CASE message_type WHEN 'RC:TxtMsg' THEN " + text_at("$.content") +
         " WHEN 'RC:ReferenceMsg' THEN coalesce(" + text_at("$.content") +
         ", '') || char(10) || coalesce(" + text_at("$.referMsg.content") +
         ", '') WHEN 'RC:FileMsg' THEN " + text_at("$.name") + " END";
}

std::string index_rows_where(std::string_view condition) {
  return "INSERT INTO message_text (rowid, body) SELECT id, body FROM (SELECT id, " +
         searchable_text() + " AS body FROM messages WHERE " + std::string(condition) +
         ") WHERE body IS NOT NULL";
}

// An FTS5 string: inside double quotes everything is literal but the quote itself, which is
// doubled. So operators, column filters and prefix stars in a keyword are just text.
std::string fts_phrase(std::string_view keyword) {
  std::string phrase = "\"";
  for (char c : keyword) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  return phrase + "\"";
}

// A LIKE pattern matching the keyword anywhere, with its own % _ and \ escaped.
std::string like_pattern(std::string_view keyword) {
  std::string pattern = "%";
  for (char c : keyword) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace

std::string message_search::statement(bool is_indexed_match, bool is_one_conversation) {
  // Across all conversations the index drives, newest first, so a full page ends the walk;
  // left to itself SQLite starts from the viewer's conversations and sorts every match
  // (about 1 s for a common two-character word over 100,000 messages). Within one
  // conversation, that conversation's own index bounds the walk.
  std::string sql = "SELECT " + std::string(message_columns) + " FROM message_text " +
                    (is_one_conversation ? "JOIN" : "CROSS JOIN") +
                    " messages ON messages.id = message_text.rowid WHERE ";
  sql += is_indexed_match ? "message_text MATCH ?2" : "message_text.body LIKE ?2 ESCAPE '\\'";
  sql +=
      " AND message_text.rowid < ?3 AND messages.is_recalled = 0 AND NOT EXISTS (SELECT 1 FROM "
      "deleted_messages d WHERE d.user_id = ?1 AND d.message_id = messages.id) AND ";
  if (is_one_conversation) {
    sql += "messages.conversation_type = ?5 AND messages.conversation_key = ?6";
  } else {
    sql +=
        "((messages.conversation_type = 1 AND (messages.sender_id = ?1 OR messages.target_id = "
        "?1)) OR (messages.conversation_type = 3 AND messages.conversation_key IN (SELECT "
        "group_id FROM group_members WHERE user_id = ?1)))";
  }
  return sql + " ORDER BY message_text.rowid DESC LIMIT ?4";
}

std::string message_search::match_of(std::string_view keyword) {
  return character_count(keyword) >= 3 ? fts_phrase(keyword) : like_pattern(keyword);
}

std::size_t character_count(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

void message_search::create(database& db) {
  bool exists = [&] {
    auto query = db.prepare("SELECT count(*) FROM sqlite_schema WHERE name = 'message_text'");
    query.step();
    return query.integer(0) != 0;
  }();
  if (exists) return;
  transaction tx(db);
  db.exec("CREATE VIRTUAL TABLE message_text USING fts5(body, tokenize = 'trigram')");
  db.exec(index_rows_where("is_recalled = 0"));
  tx.commit();
}

void message_search::add(std::int64_t message_id) {
  db_.prepare(index_rows_where("id = ?1")).bind(message_id).run();
}

void message_search::remove(std::int64_t message_id) {
  db_.prepare("DELETE FROM message_text WHERE rowid = ?1").bind(message_id).run();
}

std::vector<message_record> message_search::find(const std::string& viewer,
                                                 const search_query& query) {
  bool is_indexed_match = character_count(query.keyword) >= 3;
  auto rows = db_.prepare(statement(is_indexed_match, query.conversation.has_value()));
  auto match = match_of(query.keyword);
  if (query.conversation) {
    rows.bind(viewer, match, query.before_id, query.count,
              static_cast<int>(query.conversation->type), query.conversation->conversation_key);
  } else {
    rows.bind(viewer, match, query.before_id, query.count);
  }
  std::vector<message_record> found;
  while (rows.step()) found.push_back(read_message(rows));
  return found;
}

}  // namespace velmora::devstack
