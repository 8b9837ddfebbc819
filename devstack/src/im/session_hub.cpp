/*
 * Keeps a list of connected sessions under each user id, and a push puts its frame on the queue of
 * every live session in that user's list. The list holds weak pointers, so the hub never keeps a
 * connection alive and each use has to lock the pointer first. Sessions add their queued bytes to
 * one shared counter, which push compares with the total cap once the account's own cap has been
 * held.
 */
#include "im/session_hub.hpp"

#include <algorithm>

#include "im/im_errors.hpp"

namespace velmora::devstack {
namespace {

// The open session with the most bytes waiting among `sessions`.
template <class Sessions>
std::shared_ptr<websocket_session> slowest_reader(const Sessions& sessions) {
  std::shared_ptr<websocket_session> slowest;
  for (const auto& online : sessions) {
    auto session = online.session.lock();
    if (!session || !session->is_open()) continue;
    if (!slowest || session->queued_bytes() > slowest->queued_bytes()) slowest = session;
  }
  return slowest;
}

// Closing sessions count here too, though slowest_reader skips those no longer open: their waiting
// bytes still take up memory.
template <class Sessions>
std::size_t queued_in(const Sessions& sessions) {
  std::size_t total = 0;
  for (const auto& online : sessions) {
    if (auto session = online.session.lock()) total += session->queued_bytes();
  }
  return total;
}

}  // namespace

void session_hub::add(const std::string& user_id, const std::string& token_digest,
                      const std::shared_ptr<websocket_session>& session) {
  // Must precede any push: bytes the session queues reach the total only through this meter. The
  // meter is shared, so a session that outlives the hub can still subtract its bytes.
  session->share_queue_meter(total_queued_);
  sessions_[user_id].push_back({session, token_digest});
}

void session_hub::remove(const std::string& user_id, const websocket_session* session) {
  auto found = sessions_.find(user_id);
  if (found == sessions_.end()) return;
  // Expired entries go in the same pass. The pointer is only compared, never dereferenced.
  std::erase_if(found->second, [&](const auto& online) {
    auto alive = online.session.lock();
    return !alive || alive.get() == session;
  });
  if (found->second.empty()) sessions_.erase(found);
}

void session_hub::push(const std::string& user_id, const std::string& frame) {
  auto found = sessions_.find(user_id);
  if (found == sessions_.end()) return;
  for (const auto& online : found->second) {
    if (auto session = online.session.lock()) session->send(frame);
  }
  // The account comes first: what it drops also lowers the total, which may spare the scan of all
  // users.
  hold_account_cap(found->second);
  hold_total_cap();
}

void session_hub::hold_account_cap(const session_list& sessions) {
  // With a cap of 32 MiB and sessions holding 20 and 15 MiB, the 20 MiB one is cut and the other
  // stays connected. A frame already being written remains counted, hence the exit when no open
  // session is left.
  while (queued_in(sessions) > caps_.per_account_bytes) {
    auto slowest = slowest_reader(sessions);
    if (!slowest) return;
    slowest->cut_off_slow_reader();
  }
}

void session_hub::hold_total_cap() {
  // Rare: only a service with many stalled readers gets here, so a full scan is fine.
  while (*total_queued_ > caps_.total_bytes) {
    std::shared_ptr<websocket_session> slowest;
    for (const auto& [user, sessions] : sessions_) {
      auto candidate = slowest_reader(sessions);
      if (candidate && (!slowest || candidate->queued_bytes() > slowest->queued_bytes())) {
        slowest = candidate;
      }
    }
    if (!slowest) return;
    slowest->cut_off_slow_reader();
  }
}

void session_hub::close_sign_in(const std::string& user_id, const std::string& token_digest) {
  auto found = sessions_.find(user_id);
  if (found == sessions_.end()) return;
  for (const auto& online : found->second) {
    auto session = online.session.lock();
    if (session && online.token_digest == token_digest) {
      // The token is revoked: the same close code as a refused token, so clients stop retrying.
      session->close(static_cast<websocket::close_code>(im_error::invalid_token), "signed out");
    }
  }
}

std::size_t session_hub::session_count(const std::string& user_id) const {
  auto found = sessions_.find(user_id);
  return found == sessions_.end() ? 0 : found->second.size();
}

}  // namespace velmora::devstack
