#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::devstack {

// A failed SQLite call. Statements are fixed text with bound values, so this means a broken
// schema or a failing disk: it is caught at the request boundary and answered as an
// internal error.
class sqlite_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class statement;

// One SQLite connection in WAL mode with a cache of prepared statements. Not thread-safe:
// each devstack instance uses it from its one I/O thread only.
class database {
 public:
  explicit database(const std::filesystem::path& file);
  database(const database&) = delete;
  database& operator=(const database&) = delete;
  ~database();

  void exec(std::string_view sql);
  // A cached prepared statement, reset when the returned handle goes out of scope.
  statement prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;

 private:
  friend class statement;
  [[noreturn]] void raise(std::string_view what) const;

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class statement {
 public:
  statement(database& owner, sqlite3_stmt* stmt) : owner_(&owner), stmt_(stmt) {}
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;
  statement(statement&& other) noexcept
      : owner_(other.owner_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  statement& operator=(statement&&) = delete;
  ~statement();

  // Binds the values to ?1, ?2, ... in order.
  template <class... Values>
  statement& bind(const Values&... values) {
    int index = 0;
    (bind_one(++index, values), ...);
    return *this;
  }
  // Advances to the next row; false once done.
  bool step();
  // Runs a statement that yields no rows.
  void run();

  std::int64_t integer(int column) const;
  std::string text(int column) const;
  bool is_null(int column) const;

 private:
  void bind_one(int index, std::int64_t value);
  void bind_one(int index, int value) { bind_one(index, static_cast<std::int64_t>(value)); }
  void bind_one(int index, bool value) { bind_one(index, static_cast<std::int64_t>(value)); }
  void bind_one(int index, std::string_view value);
  void bind_one(int index, const std::string& value) { bind_one(index, std::string_view(value)); }
  void bind_one(int index, const char* value) { bind_one(index, std::string_view(value)); }
  void bind_one(int index, std::nullopt_t);
  template <class T>
  void bind_one(int index, const std::optional<T>& value) {
    if (value) {
      bind_one(index, *value);
    } else {
      bind_one(index, std::nullopt);
    }
  }

  database* owner_;
  sqlite3_stmt* stmt_;
};

// A savepoint: rolled back unless committed, so nested use is safe.
class transaction {
 public:
  explicit transaction(database& db);
  transaction(const transaction&) = delete;
  transaction& operator=(const transaction&) = delete;
  ~transaction();
  void commit();

 private:
  database& db_;
  bool is_done_ = false;
};

}  // namespace velmora::devstack
