#include "storage/database.hpp"

namespace velmora::devstack {

database::database(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw sqlite_error("cannot open database: " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  // WAL keeps readers and the writer apart; NORMAL still survives a process crash, which is
  // what a stop by signal or a kill can cause.
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  // A group message dirties one event-log page per member, mostly the same pages message
  // after message; checkpointing every 40 MB instead of every 4 MB writes each page back
  // once for many messages and syncs the disk far less often.
  exec("PRAGMA wal_autocheckpoint=10000");
  exec("PRAGMA foreign_keys=ON");
}

database::~database() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void database::exec(std::string_view sql) {
  std::string text(sql);
  char* error = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown";
    sqlite3_free(error);
    throw sqlite_error("sql failed: " + message);
  }
}

statement database::prepare(std::string_view sql) {
  auto found = cache_.find(std::string(sql));
  if (found != cache_.end()) return statement(*this, found->second);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt, nullptr) != SQLITE_OK) {
    raise("prepare");
  }
  cache_.emplace(std::string(sql), stmt);
  return statement(*this, stmt);
}

std::int64_t database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int database::changes() const { return sqlite3_changes(db_); }

void database::raise(std::string_view what) const {
  throw sqlite_error(std::string(what) + ": " + sqlite3_errmsg(db_));
}

statement::~statement() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

bool statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  owner_->raise("step");
}

void statement::run() {
  while (step()) {
  }
}

std::int64_t statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string statement::text(int column) const {
  auto* data = sqlite3_column_text(stmt_, column);
  if (!data) return {};
  return std::string(reinterpret_cast<const char*>(data),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void statement::bind_one(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) owner_->raise("bind");
}

void statement::bind_one(int index, std::string_view value) {
  if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    owner_->raise("bind");
  }
}

void statement::bind_one(int index, std::nullopt_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) owner_->raise("bind");
}

transaction::transaction(database& db) : db_(db) { db_.exec("SAVEPOINT tx"); }

transaction::~transaction() {
  if (is_done_) return;
  try {
    db_.exec("ROLLBACK TO tx");
    db_.exec("RELEASE tx");
  } catch (const sqlite_error&) {
    // Nothing more can be done in a destructor; the connection rolls back on close.
  }
}

void transaction::commit() {
  db_.exec("RELEASE tx");
  is_done_ = true;
}

}  // namespace velmora::devstack
