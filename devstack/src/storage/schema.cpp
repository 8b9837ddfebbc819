/*
 * Brings a database up to the current schema: it creates missing tables and indexes, adds missing
 * columns, builds the text index and converts old per-user event logs. Each step first tests what
 * is there, so a database already up to date is left as it is. The order counts, because the text
 * index reads messages, and the conversion writes to log_events, seq_marks and membership_spans,
 * which must exist by then.
 */
#include "storage/schema.hpp"

#include "storage/message_search.hpp"

namespace velmora::devstack {

namespace {

// Columns added after the first release; a database made before them gains them here.
void add_column_if_missing(database& db, std::string_view table, std::string_view column,
                           std::string_view definition) {
  bool is_present = [&] {
    auto query = db.prepare("SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2");
    query.bind(table, column);
    query.step();
    return query.integer(0) != 0;
  }();
  if (!is_present) {
    // ALTER TABLE takes no parameters, so the names and definition are joined into the SQL and
    // must be fixed text. SQLite accepts a NOT NULL column here only with a non-NULL default,
    // which existing rows then read.
    db.exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " " +
            std::string(definition));
  }
}

bool has_table(database& db, std::string_view name) {
  auto query = db.prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  query.bind(name);
  query.step();
  return query.integer(0) != 0;
}

// Event logs of one row per user and event (before group events were written once) become
// personal events in the global order, each user's seq kept by a mark before their first
// one; current members start their spans after them.
void move_per_user_events(database& db) {
  // The old events table marks a conversion still to be done. It is dropped in the same
  // transaction, so the conversion happens once.
  if (!has_table(db, "events")) return;
  transaction tx(db);
  // The old body must start with its seq: {"seq":7,"a":1} is cut after the first comma and stored
  // as {"a":1}, since seq is now counted. If a user's oldest event has seq 5 and gets gid 12, the
  // mark is seq 4 at gid 11, so that event still counts as 5. Users with a seq but no events left
  // are marked at the newest gid. Spans start there too, because the old events already reach
  // their users as personal ones.
  db.exec(R"sql(
INSERT INTO log_events (user_id, body, created_at)
  SELECT user_id, '{' || substr(body, instr(body, ',') + 1), created_at FROM events ORDER BY rowid;
INSERT INTO seq_marks (user_id, seq, gid)
  SELECT e.user_id, min(e.seq) - 1,
         (SELECT min(l.gid) FROM log_events l WHERE l.user_id = e.user_id) - 1
  FROM events e GROUP BY e.user_id;
INSERT OR IGNORE INTO seq_marks (user_id, seq, gid)
  SELECT user_id, seq, (SELECT coalesce(max(gid), 0) FROM log_events) FROM user_seq
  WHERE user_id NOT IN (SELECT user_id FROM events);
INSERT INTO membership_spans (group_id, user_id, after_gid, until_gid)
  SELECT group_id, user_id, (SELECT coalesce(max(gid), 0) FROM log_events), NULL
  FROM group_members;
DROP TABLE events;
DROP TABLE user_seq;
)sql");
  tx.commit();
}

}  // namespace

void apply_schema(database& db) {
  // IF NOT EXISTS leaves an existing table untouched, even when its columns differ, so a column
  // added here also needs a call below. AUTOINCREMENT never hands out a used id again, even after
  // the newest rows are deleted, which keeps stored positions such as read_message_id and the gid
  // of a mark meaningful. The partial unique index messages_client lets a sender store many
  // messages without a client_id but only one for each client_id given.
  db.exec(R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  nickname TEXT NOT NULL,
  portrait_uri TEXT NOT NULL DEFAULT '',
  region TEXT,
  phone TEXT,
  email TEXT,
  password_hash TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS users_phone ON users(region, phone) WHERE phone IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS users_email ON users(email) WHERE email IS NOT NULL;

CREATE TABLE IF NOT EXISTS friendships (
  user_id TEXT NOT NULL REFERENCES users(id),
  friend_id TEXT NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, friend_id)
);

-- Session cookies and IM tokens are kept only as digests. A cookie's paired_digest is the
-- IM token issued with it, which signing out revokes too.
CREATE TABLE IF NOT EXISTS sessions (
  digest TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id),
  expires_at INTEGER NOT NULL,
  paired_digest TEXT
);

CREATE TABLE IF NOT EXISTS qr_codes (
  digest TEXT PRIMARY KEY,
  status INTEGER NOT NULL,
  user_id TEXT,
  created_at INTEGER NOT NULL,
  is_used INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS groups (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  portrait_uri TEXT NOT NULL DEFAULT '',
  creator_id TEXT NOT NULL,
  is_mute INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS group_members (
  group_id TEXT NOT NULL REFERENCES groups(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  role INTEGER NOT NULL,
  group_nickname TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '',
  joined_at INTEGER NOT NULL,
  PRIMARY KEY (group_id, user_id)
);
CREATE INDEX IF NOT EXISTS group_members_user ON group_members(user_id);

CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uid TEXT NOT NULL UNIQUE,
  conversation_type INTEGER NOT NULL,
  conversation_key TEXT NOT NULL,
  sender_id TEXT NOT NULL,
  target_id TEXT NOT NULL,
  message_type TEXT NOT NULL,
  content TEXT NOT NULL,
  sent_time INTEGER NOT NULL,
  client_id TEXT,
  is_counted INTEGER NOT NULL,
  is_recalled INTEGER NOT NULL DEFAULT 0,
  mentions_all INTEGER NOT NULL DEFAULT 0,
  mentioned_ids TEXT NOT NULL DEFAULT '',
  is_system INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS messages_conversation ON messages(conversation_type, conversation_key, id);
CREATE UNIQUE INDEX IF NOT EXISTS messages_client ON messages(sender_id, client_id)
  WHERE client_id IS NOT NULL;

CREATE TABLE IF NOT EXISTS deleted_messages (
  user_id TEXT NOT NULL,
  message_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, message_id)
);

CREATE TABLE IF NOT EXISTS conversations (
  user_id TEXT NOT NULL,
  conversation_type INTEGER NOT NULL,
  target_id TEXT NOT NULL,
  is_listed INTEGER NOT NULL,
  is_top INTEGER NOT NULL DEFAULT 0,
  is_dnd INTEGER NOT NULL DEFAULT 0,
  read_message_id INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, conversation_type, target_id)
);

-- Events in one global order: a personal event names its user; a group event names its group
-- and is written once for all members (sender_body: what its sender sees, when different).
CREATE TABLE IF NOT EXISTS log_events (
  gid INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT,
  group_id TEXT,
  sender_id TEXT,
  body TEXT NOT NULL,
  sender_body TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS log_events_user ON log_events(user_id, gid);
CREATE INDEX IF NOT EXISTS log_events_group ON log_events(group_id, gid);
-- Which group events reach a member: gid above after_gid, up to until_gid (NULL: still in).
CREATE TABLE IF NOT EXISTS membership_spans (
  group_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  after_gid INTEGER NOT NULL,
  until_gid INTEGER
);
CREATE INDEX IF NOT EXISTS membership_spans_user ON membership_spans(user_id);
-- A user's events with gid up to `gid` number exactly `seq`.
CREATE TABLE IF NOT EXISTS seq_marks (
  user_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  gid INTEGER NOT NULL,
  PRIMARY KEY (user_id, seq)
);

CREATE TABLE IF NOT EXISTS uploads (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  media_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS uploads_user ON uploads(user_id);
)sql");
  // The definitions repeat those in the tables above, so old and new databases end up with the
  // same columns.
  add_column_if_missing(db, "messages", "is_system", "INTEGER NOT NULL DEFAULT 0");
  add_column_if_missing(db, "sessions", "paired_digest", "TEXT");
  message_search::create(db);
  // Does nothing unless the old events table exists, as in a database created by the statements
  // above.
  move_per_user_events(db);
}

}  // namespace velmora::devstack
