/*
 * Declares the user record and the store that finds and adds users and answers who is friends with
 * whom. The store borrows the database it is given, which must outlive it.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/database.hpp"

namespace velmora::devstack {

struct user_record {
  std::string id;
  std::string nickname;
  std::string portrait_uri;  // empty: the generated avatar is served
  // Phone lookups need region and phone together; a user without them can still be found by email.
  std::optional<std::string> region;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::string password_hash;
};

// Users and friendships. Friendship is stored in both directions.
class user_store {
 public:
  explicit user_store(database& db) : db_(db) {}

  std::optional<user_record> find(const std::string& id);
  std::optional<user_record> find_by_phone(const std::string& region, const std::string& phone);
  std::optional<user_record> find_by_email(const std::string& email);
  void insert(const user_record& user);
  bool is_empty();

  bool are_friends(const std::string& user_id, const std::string& other_id);
  std::vector<user_record> friends_of(const std::string& user_id);
  void add_friendship(const std::string& user_id, const std::string& other_id, std::int64_t at);

 private:
  // Expects a query that is already bound and selects the shared user columns; it reads the first
  // row at most.
  std::optional<user_record> find_one(statement& query);
  database& db_;
};

}  // namespace velmora::devstack
