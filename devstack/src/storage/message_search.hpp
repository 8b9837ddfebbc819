#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.hpp"
#include "storage/message_store.hpp"

namespace velmora::devstack {

// What a search looks in: everything the viewer may read, or one conversation (already
// checked to be the viewer's).
struct search_scope {
  conversation_type type = conversation_type::private_chat;
  std::string conversation_key;
};

// Characters (code points) in UTF-8 text: keywords are measured, and the trigram tokenizer
// works, in characters rather than bytes.
std::size_t character_count(std::string_view utf8);

struct search_query {
  std::string keyword;  // trimmed, 1 to 100 characters
  std::optional<search_scope> conversation;
  std::int64_t before_id = 0;
  std::int64_t count = 0;
};

// The full-text index (FTS5, trigram) over the searchable text of messages: a text message's
// text, a reply's text and the text it quotes, a file's name. A keyword of three characters
// or more is matched through the index; a shorter one (a two-character Chinese word) is
// matched with LIKE over the indexed text, newest first, which stops at the page's last hit.
// Both match case-insensitively (LIKE folds ASCII letters only) and take the keyword as
// literal text.
class message_search {
 public:
  explicit message_search(database& db) : db_(db) {}

  // Creates the index; a database made before it gets every stored message indexed.
  static void create(database& db);

  // Indexes a stored message if its type carries searchable text.
  void add(std::int64_t message_id);
  // Takes a message out of the index (it was recalled).
  void remove(std::int64_t message_id);
  // The viewer's matching messages, newest first: private chats the viewer is in and groups
  // the viewer is a member of, without the viewer's deleted messages or recalled ones.
  std::vector<message_record> find(const std::string& viewer, const search_query& query);

  // The statement `find` runs, with its parameters: ?1 viewer, ?2 match (an FTS5 phrase, or a
  // LIKE pattern), ?3 before, ?4 count, ?5 type and ?6 conversation key (one conversation).
  // The search benchmark runs it through the sqlite3 command line as its baseline.
  static std::string statement(bool is_indexed_match, bool is_one_conversation);
  // The match parameter (?2) for `keyword`, and whether it goes through the index.
  static std::string match_of(std::string_view keyword);

 private:
  database& db_;
};

}  // namespace velmora::devstack
