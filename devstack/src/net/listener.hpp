#pragma once

#include <functional>

#include "net/beast.hpp"

namespace velmora::devstack {

// Accepts connections on one loopback port and hands each socket to `on_connection`, which
// spawns the session. Port 0 picks a free port (tests); `port()` tells which.
class listener {
 public:
  using connection_handler = std::function<void(tcp::socket)>;

  listener(asio::io_context& io, unsigned short port, connection_handler on_connection);
  unsigned short port() const { return port_; }
  // Starts accepting on the io_context's thread.
  void start();
  void stop();

 private:
  asio::awaitable<void> accept_loop();

  tcp::acceptor acceptor_;
  unsigned short port_;
  connection_handler on_connection_;
};

}  // namespace velmora::devstack
