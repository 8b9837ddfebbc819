#pragma once

#include <memory>
#include <vector>

#include "net/beast.hpp"
#include "net/listener.hpp"
#include "net/websocket_session.hpp"

namespace velmora::bench {

using namespace velmora::devstack;

// The baseline: a bare WebSocket relay that sends every text frame it receives to every
// connected client, with the same session class as the IM service but no JSON, storage or
// membership. The devstack's figures are shown as ratios against it.
class relay_server {
 public:
  explicit relay_server(asio::io_context& io);
  unsigned short port() const { return listener_.port(); }
  void start() { listener_.start(); }
  void stop() { listener_.stop(); }

 private:
  asio::awaitable<void> serve(tcp::socket socket);

  asio::io_context& io_;
  request_log quiet_log_{false};
  listener listener_;
  std::vector<std::weak_ptr<websocket_session>> sessions_;
};

}  // namespace velmora::bench
