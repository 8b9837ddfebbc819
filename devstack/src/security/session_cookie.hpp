#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/beast.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

// The business server's session cookie; the file server accepts the same session.
inline constexpr std::string_view session_cookie_name = "rong_auth_cookie";

// The digest of the session cookie the request's Cookie header carries, if any.
std::optional<std::string> session_cookie_digest(const http::fields& headers);
// The user whose valid, unexpired session the request's Cookie header carries.
std::optional<std::string> signed_in_user(stores& db, const http::fields& headers);

}  // namespace velmora::devstack
