/*
 * Reads and writes users and their friendships. The lookups build their SQL from one shared column
 * list and go through find_one to read_user, which turns a row into a record by column position.
 * That makes the column order a contract between the list, the friends query, the insert and
 * read_user.
 */
#include "storage/user_store.hpp"

namespace velmora::devstack {
namespace {

// Adding or moving a column here means changing read_user, the values in insert and the select in
// friends_of as well.
constexpr std::string_view user_columns =
    "id, nickname, portrait_uri, region, phone, email, password_hash";

user_record read_user(const statement& row) {
  auto optional_text = [&](int column) -> std::optional<std::string> {
    if (row.is_null(column)) return std::nullopt;
    return row.text(column);
  };
  // Region, phone and email may be NULL and become nullopt; the other four columns are read as
  // plain text.
  return user_record{row.text(0),      row.text(1),      row.text(2), optional_text(3),
                     optional_text(4), optional_text(5), row.text(6)};
}

// The clause is pasted into the SQL as it is, so it must be fixed text with placeholders; values
// go in through bind.
std::string select_users(std::string_view where) {
  return "SELECT " + std::string(user_columns) + " FROM users " + std::string(where);
}

}  // namespace

std::optional<user_record> user_store::find_one(statement& query) {
  if (!query.step()) return std::nullopt;
  return read_user(query);
}

std::optional<user_record> user_store::find(const std::string& id) {
  auto query = db_.prepare(select_users("WHERE id = ?1"));
  query.bind(id);
  return find_one(query);
}

std::optional<user_record> user_store::find_by_phone(const std::string& region,
                                                     const std::string& phone) {
  auto query = db_.prepare(select_users("WHERE region = ?1 AND phone = ?2"));
  query.bind(region, phone);
  return find_one(query);
}

std::optional<user_record> user_store::find_by_email(const std::string& email) {
  auto query = db_.prepare(select_users("WHERE email = ?1 COLLATE NOCASE"));
  query.bind(email);
  return find_one(query);
}

void user_store::insert(const user_record& user) {
  db_.prepare("INSERT INTO users (" + std::string(user_columns) +
              ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(user.id, user.nickname, user.portrait_uri, user.region, user.phone, user.email,
            user.password_hash)
      .run();
}

bool user_store::is_empty() {
  auto query = db_.prepare("SELECT count(*) FROM users");
  query.step();
  return query.integer(0) == 0;
}

bool user_store::are_friends(const std::string& user_id, const std::string& other_id) {
  auto query = db_.prepare("SELECT 1 FROM friendships WHERE user_id = ?1 AND friend_id = ?2");
  query.bind(user_id, other_id);
  return query.step();
}

std::vector<user_record> user_store::friends_of(const std::string& user_id) {
  // Repeats user_columns by hand because each name needs the u. prefix in the join. Friends come
  // oldest friendship first, with ties ordered by nickname.
  auto query = db_.prepare(
      "SELECT u.id, u.nickname, u.portrait_uri, u.region, u.phone, u.email, u.password_hash "
      "FROM friendships f JOIN users u ON u.id = f.friend_id WHERE f.user_id = ?1 "
      "ORDER BY f.created_at, u.nickname");
  query.bind(user_id);
  std::vector<user_record> friends;
  while (query.step()) friends.push_back(read_user(query));
  return friends;
}

void user_store::add_friendship(const std::string& user_id, const std::string& other_id,
                                std::int64_t at) {
  auto insert = [&](const std::string& a, const std::string& b) {
    // A pair that already exists is skipped and keeps its first created_at, so repeating the call
    // does no harm.
    db_.prepare(
           "INSERT OR IGNORE INTO friendships (user_id, friend_id, created_at) "
           "VALUES (?1, ?2, ?3)")
        .bind(a, b, at)
        .run();
  };
  // Both directions are written because are_friends and friends_of look at user_id alone.
  insert(user_id, other_id);
  insert(other_id, user_id);
}

}  // namespace velmora::devstack
