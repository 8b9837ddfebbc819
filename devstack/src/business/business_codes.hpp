/*
 * Result numbers carried in the body of a business reply: those up to 500 reuse HTTP status
 * numbers, those from 1000 up are the application's own.
 */
#pragma once

// The `code` of the business envelope.
namespace velmora::devstack::business_code {

inline constexpr int ok = 200;
inline constexpr int bad_request = 400;
inline constexpr int forbidden = 403;
inline constexpr int not_found = 404;
inline constexpr int method_not_allowed = 405;
inline constexpr int too_large = 413;
inline constexpr int internal = 500;
inline constexpr int unknown_user = 1000;
inline constexpr int wrong_password = 1001;
inline constexpr int too_many_attempts = 1002;
inline constexpr int no_session = 5001;

}  // namespace velmora::devstack::business_code
