#pragma once

#include <functional>
#include <string>

#include "common/log.hpp"
#include "net/beast.hpp"

namespace velmora::devstack {

// Accepts connections on one loopback port and hands each socket to `on_connection`, which
// spawns the session. Port 0 picks a free port (tests); `port()` tells which. Having run out of
// descriptors, it logs under `service` how many accepts it retried once it accepts again.
class listener {
 public:
  using connection_handler = std::function<void(tcp::socket)>;

  listener(asio::io_context& io, unsigned short port, connection_handler on_connection,
           request_log& log, std::string service);
  unsigned short port() const { return port_; }
  // Starts accepting on the io_context's thread.
  void start();
  void stop();

 private:
  asio::awaitable<void> accept_loop();

  tcp::acceptor acceptor_;
  unsigned short port_;
  connection_handler on_connection_;
  request_log& log_;
  std::string service_;
};

}  // namespace velmora::devstack
