#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "im/conversation_ops.hpp"
#include "im/delivery.hpp"
#include "im/message_ops.hpp"
#include "im/session_hub.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// The IM service's operations, independent of the transport. Used on the I/O thread by the
// WebSocket sessions and, for group notices, by the business server.
class im_service {
 public:
  im_service(stores& db, std::string app_key, outgoing_caps caps = {});

  struct signed_in_token {
    std::string user_id;
    std::string token_digest;
  };
  // The user a `connect` signs in, or 4001/4002.
  result<signed_in_token> authenticate(std::string_view app_key, std::string_view token);
  // Closes the sessions opened with the token of a sign-in that ended (its token is already
  // revoked in the database).
  void end_sign_in(const std::string& user_id, const std::string& token_digest);
  // Runs one operation other than connect and ping for a connected user. Never throws.
  result<json> run(const std::string& user_id, std::string_view op, const json& args);

  session_hub& hub() { return hub_; }
  message_ops& messages() { return messages_; }
  std::int64_t current_seq(const std::string& user_id);

 private:
  result<json> dispatch(const std::string& user_id, std::string_view op, const json& args);

  stores& db_;
  std::string app_key_;
  session_hub hub_;  // set up in the constructor
  delivery out_{db_, hub_};
  message_ops messages_{db_, out_};
  conversation_ops conversations_{db_, out_};
};

}  // namespace velmora::devstack
