/*
 * Turns a request's Cookie header into a user: the cookie's value is digested, and the digest, not
 * the value, is looked up among the stored sessions.
 */
#include "security/session_cookie.hpp"

#include "common/clock.hpp"
#include "net/http_util.hpp"
#include "security/secrets.hpp"

namespace velmora::devstack {

std::optional<std::string> session_cookie_digest(const http::fields& headers) {
  auto header = headers.find(http::field::cookie);
  if (header == headers.end()) return std::nullopt;
  auto cookie = cookie_value(header->value(), session_cookie_name);
  // An empty value counts as no cookie, so it is not digested or looked up.
  if (!cookie || cookie->empty()) return std::nullopt;
  return secret_digest(*cookie);
}

std::optional<std::string> signed_in_user(stores& db, const http::fields& headers) {
  auto digest = session_cookie_digest(headers);
  if (!digest) return std::nullopt;
  return db.sessions.credential_user(credential_kind::session_cookie, *digest, now_ms());
}

}  // namespace velmora::devstack
