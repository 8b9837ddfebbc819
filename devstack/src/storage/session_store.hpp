#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/database.hpp"

namespace velmora::devstack {

enum class credential_kind { session_cookie, im_token };

// What signing out ended: the user, and the IM token issued with the session (none for
// sessions stored before tokens were paired with them).
struct ended_sign_in {
  std::string user_id;
  std::optional<std::string> token_digest;
};

struct qr_record {
  int status = 0;  // 0 waiting, 1 scanned, 2 confirmed (3 expired is derived from the age)
  std::optional<std::string> user_id;
  std::int64_t created_at = 0;
  bool is_used = false;
};

// Sign-in credentials and QR codes, all keyed by the digest of the secret so that the
// database never holds a usable secret.
class session_store {
 public:
  explicit session_store(database& db) : db_(db) {}

  void add_credential(credential_kind kind, const std::string& digest, const std::string& user_id,
                      std::int64_t expires_at);
  std::optional<std::string> credential_user(credential_kind kind, const std::string& digest,
                                             std::int64_t now);
  // The session cookie and IM token of one sign-in, paired so that signing out ends both.
  void add_sign_in(const std::string& user_id, const std::string& cookie_digest,
                   std::int64_t cookie_expires_at, const std::string& token_digest,
                   std::int64_t token_expires_at);
  // Issues the sign-in a new IM token in place of the one paired with its cookie, which
  // stops working; false when the cookie is unknown.
  bool replace_token(const std::string& cookie_digest, const std::string& token_digest,
                     std::int64_t token_expires_at);
  // Deletes the session cookie and the IM token paired with it; nothing when the cookie is
  // unknown.
  std::optional<ended_sign_in> end_sign_in(const std::string& cookie_digest);

  void add_qr(const std::string& digest, std::int64_t created_at);
  std::optional<qr_record> find_qr(const std::string& digest);
  void set_qr_status(const std::string& digest, int status, const std::string& user_id);
  // Marks a confirmed code used; false when it was used already (one sign-in per code).
  bool use_qr(const std::string& digest);

  void prune(std::int64_t now);

 private:
  database& db_;
};

}  // namespace velmora::devstack
