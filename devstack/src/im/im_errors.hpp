/*
 * Numbers placed in `error.code` of an answer; 4001 and 4002 are also sent as WebSocket close
 * codes, so they must stay between 4000 and 4999.
 */
#pragma once

// Error codes of the IM wire protocol (docs/im-protocol.md).
namespace velmora::devstack::im_error {

inline constexpr int malformed = 400;
inline constexpr int unknown_op = 404;
inline constexpr int wrong_app_key = 4001;
inline constexpr int invalid_token = 4002;
inline constexpr int not_connected = 4003;
inline constexpr int not_allowed = 4030;
inline constexpr int system_only_type = 4031;
inline constexpr int not_found = 4040;
inline constexpr int recall_period_over = 4090;
inline constexpr int content_too_large = 4130;
inline constexpr int internal = 5000;

}  // namespace velmora::devstack::im_error
