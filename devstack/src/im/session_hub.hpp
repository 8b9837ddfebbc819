#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/websocket_session.hpp"

namespace velmora::devstack {

// The online sessions of each user. Used on the I/O thread only.
class session_hub {
 public:
  void add(const std::string& user_id, const std::shared_ptr<websocket_session>& session);
  void remove(const std::string& user_id, const websocket_session* session);
  // Queues the frame on every open session of the user.
  void push(const std::string& user_id, const std::string& frame);
  std::size_t session_count(const std::string& user_id) const;

 private:
  std::unordered_map<std::string, std::vector<std::weak_ptr<websocket_session>>> sessions_;
};

}  // namespace velmora::devstack
