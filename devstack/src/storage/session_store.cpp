/*
 * Keeps sign-in credentials and QR sign-in codes in SQL tables through the shared database handle.
 * One sign-in is two rows in the sessions table, a cookie row and an IM token row, and the cookie
 * row holds the token's digest in paired_digest, so replacing the token or signing out starts from
 * the cookie and follows that link. Methods that touch both rows do so inside one transaction. A
 * QR code is a row of its own that moves through statuses and can be used up once.
 */
#include "storage/session_store.hpp"

#include "common/clock.hpp"

namespace velmora::devstack {
namespace {

// The text stored in the kind column. Whatever is not session_cookie becomes "im", so a third
// credential kind needs its own branch here or its rows would be taken for IM tokens.
std::string_view kind_name(credential_kind kind) {
  return kind == credential_kind::session_cookie ? "cookie" : "im";
}

}  // namespace

void session_store::add_credential(credential_kind kind, const std::string& digest,
                                   const std::string& user_id, std::int64_t expires_at) {
  db_.prepare("INSERT INTO sessions (digest, kind, user_id, expires_at) VALUES (?1, ?2, ?3, ?4)")
      .bind(digest, kind_name(kind), user_id, expires_at)
      .run();
}

std::optional<std::string> session_store::credential_user(credential_kind kind,
                                                          const std::string& digest,
                                                          std::int64_t now) {
  // The kind is part of the match, so an IM token is not accepted where a cookie is asked for. A
  // credential stops counting at the very millisecond it expires, the same boundary prune uses.
  auto query = db_.prepare(
      "SELECT user_id FROM sessions WHERE digest = ?1 AND kind = ?2 AND expires_at > ?3");
  query.bind(digest, kind_name(kind), now);
  if (!query.step()) return std::nullopt;
  return query.text(0);
}

void session_store::add_sign_in(const std::string& user_id, const std::string& cookie_digest,
                                std::int64_t cookie_expires_at, const std::string& token_digest,
                                std::int64_t token_expires_at) {
  transaction tx(db_);
  add_credential(credential_kind::im_token, token_digest, user_id, token_expires_at);
  // Written out instead of calling add_credential because only the cookie row carries
  // paired_digest; the token row has no link back.
  db_.prepare(
         "INSERT INTO sessions (digest, kind, user_id, expires_at, paired_digest) "
         "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(cookie_digest, kind_name(credential_kind::session_cookie), user_id, cookie_expires_at,
            token_digest)
      .run();
  tx.commit();
}

bool session_store::replace_token(const std::string& cookie_digest, const std::string& token_digest,
                                  std::int64_t token_expires_at) {
  transaction tx(db_);
  std::string user_id;
  {
    // The user id is copied out and the inner block ends the select before the new token is
    // stored.
    auto query =
        db_.prepare("SELECT user_id, paired_digest FROM sessions WHERE digest = ?1 AND kind = ?2");
    query.bind(cookie_digest, kind_name(credential_kind::session_cookie));
    if (!query.step()) return false;
    user_id = query.text(0);
    // A cookie stored without a paired token has nothing to delete and simply gets its first one.
    if (!query.is_null(1)) {
      db_.prepare("DELETE FROM sessions WHERE digest = ?1 AND kind = ?2")
          .bind(query.text(1), kind_name(credential_kind::im_token))
          .run();
    }
  }
  add_credential(credential_kind::im_token, token_digest, user_id, token_expires_at);
  // Moves the link to the new token; without it the next replacement or sign-out would look for
  // the digest just deleted.
  db_.prepare("UPDATE sessions SET paired_digest = ?2 WHERE digest = ?1")
      .bind(cookie_digest, token_digest)
      .run();
  tx.commit();
  return true;
}

std::optional<ended_sign_in> session_store::end_sign_in(const std::string& cookie_digest) {
  transaction tx(db_);
  ended_sign_in ended;
  {
    auto query =
        db_.prepare("SELECT user_id, paired_digest FROM sessions WHERE digest = ?1 AND kind = ?2");
    query.bind(cookie_digest, kind_name(credential_kind::session_cookie));
    // Leaves before anything is written, so an unknown or already ended cookie changes nothing.
    if (!query.step()) return std::nullopt;
    // Both values are read before the delete below, since the cookie row is the only place that
    // links them.
    ended.user_id = query.text(0);
    if (!query.is_null(1)) ended.token_digest = query.text(1);
  }
  db_.prepare("DELETE FROM sessions WHERE digest = ?1").bind(cookie_digest).run();
  if (ended.token_digest) {
    db_.prepare("DELETE FROM sessions WHERE digest = ?1 AND kind = ?2")
        .bind(*ended.token_digest, kind_name(credential_kind::im_token))
        .run();
  }
  tx.commit();
  return ended;
}

void session_store::add_qr(const std::string& digest, std::int64_t created_at) {
  db_.prepare("INSERT INTO qr_codes (digest, status, created_at) VALUES (?1, 0, ?2)")
      .bind(digest, created_at)
      .run();
}

std::optional<qr_record> session_store::find_qr(const std::string& digest) {
  auto query =
      db_.prepare("SELECT status, user_id, created_at, is_used FROM qr_codes WHERE digest = ?1");
  query.bind(digest);
  if (!query.step()) return std::nullopt;
  qr_record record;
  record.status = static_cast<int>(query.integer(0));
  if (!query.is_null(1)) record.user_id = query.text(1);
  record.created_at = query.integer(2);
  record.is_used = query.integer(3) != 0;
  return record;
}

void session_store::set_qr_status(const std::string& digest, int status,
                                  const std::string& user_id) {
  db_.prepare("UPDATE qr_codes SET status = ?2, user_id = ?3 WHERE digest = ?1")
      .bind(digest, status, user_id)
      .run();
}

bool session_store::use_qr(const std::string& digest) {
  // Check and mark are one statement, so of two calls for the same code just the first changes a
  // row. The second finds is_used = 1, changes none and returns false, as does a code that is
  // unknown or not at status 2.
  db_.prepare("UPDATE qr_codes SET is_used = 1 WHERE digest = ?1 AND is_used = 0 AND status = 2")
      .bind(digest)
      .run();
  return db_.changes() == 1;
}

void session_store::prune(std::int64_t now) {
  db_.prepare("DELETE FROM sessions WHERE expires_at <= ?1").bind(now).run();
  // QR rows have no expiry column, so their age counts from created_at; a code exactly day_ms old
  // is still kept.
  db_.prepare("DELETE FROM qr_codes WHERE created_at < ?1").bind(now - day_ms).run();
}

}  // namespace velmora::devstack
