#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/websocket_session.hpp"

namespace velmora::devstack {

// How many bytes of pushes may wait for slow readers: per account (all its sessions) and in
// all. Beyond either, the slowest readers (most bytes waiting) are cut off with 1013 first;
// they catch up by sync after reconnecting.
struct outgoing_caps {
  std::size_t per_account_bytes = 32 * 1024 * 1024;
  std::size_t total_bytes = 256 * 1024 * 1024;
};

// The online sessions of each user. Used on the I/O thread only.
class session_hub {
 public:
  explicit session_hub(outgoing_caps caps = {}) : caps_(caps) {}

  // `token_digest` names the sign-in the session connected with, so that signing out closes it.
  void add(const std::string& user_id, const std::string& token_digest,
           const std::shared_ptr<websocket_session>& session);
  void remove(const std::string& user_id, const websocket_session* session);
  // Queues the frame on every open session of the user, then holds the caps.
  void push(const std::string& user_id, const std::string& frame);
  // Closes every session of the user that connected with the token (signed out).
  void close_sign_in(const std::string& user_id, const std::string& token_digest);
  std::size_t session_count(const std::string& user_id) const;
  std::size_t queued_bytes() const { return *total_queued_; }

 private:
  struct online_session {
    std::weak_ptr<websocket_session> session;
    std::string token_digest;
  };
  using session_list = std::vector<online_session>;

  void hold_account_cap(const session_list& sessions);
  void hold_total_cap();

  outgoing_caps caps_;
  std::shared_ptr<std::size_t> total_queued_ = std::make_shared<std::size_t>(0);
  std::unordered_map<std::string, session_list> sessions_;
};

}  // namespace velmora::devstack
