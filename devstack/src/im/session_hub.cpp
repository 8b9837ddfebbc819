#include "im/session_hub.hpp"

#include <algorithm>

namespace velmora::devstack {

void session_hub::add(const std::string& user_id,
                      const std::shared_ptr<websocket_session>& session) {
  sessions_[user_id].push_back(session);
}

void session_hub::remove(const std::string& user_id, const websocket_session* session) {
  auto found = sessions_.find(user_id);
  if (found == sessions_.end()) return;
  std::erase_if(found->second, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == session;
  });
  if (found->second.empty()) sessions_.erase(found);
}

void session_hub::push(const std::string& user_id, const std::string& frame) {
  auto found = sessions_.find(user_id);
  if (found == sessions_.end()) return;
  for (const auto& weak : found->second) {
    if (auto session = weak.lock()) session->send(frame);
  }
}

std::size_t session_hub::session_count(const std::string& user_id) const {
  auto found = sessions_.find(user_id);
  return found == sessions_.end() ? 0 : found->second.size();
}

}  // namespace velmora::devstack
