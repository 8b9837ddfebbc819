#include "net/listener.hpp"

#include <algorithm>
#include <cerrno>

namespace velmora::devstack {
namespace {

bool is_out_of_resources(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors ||
         ec == boost::system::error_code(ENFILE, boost::system::system_category()) ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

listener::listener(asio::io_context& io, unsigned short port, connection_handler on_connection,
                   request_log& log, std::string service)
    : acceptor_(io),
      on_connection_(std::move(on_connection)),
      log_(log),
      service_(std::move(service)) {
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  port_ = acceptor_.local_endpoint().port();
}

void listener::start() { asio::co_spawn(acceptor_.get_executor(), accept_loop(), asio::detached); }

void listener::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

asio::awaitable<void> listener::accept_loop() {
  // Out of descriptors, the pending connection stays queued and every retry fails at once:
  // waiting (longer while it lasts) lets sessions end and free some instead of spinning.
  constexpr auto first_pause = std::chrono::milliseconds(10);
  constexpr auto longest_pause = std::chrono::milliseconds(500);
  auto pause = first_pause;
  int retries = 0;
  asio::steady_timer timer(acceptor_.get_executor());
  while (acceptor_.is_open()) {
    auto [ec, socket] = co_await acceptor_.async_accept(use_tuple);
    if (ec == asio::error::operation_aborted) co_return;
    if (is_out_of_resources(ec)) {
      timer.expires_after(pause);
      co_await timer.async_wait(use_tuple);
      pause = std::min(pause * 2, longest_pause);
      ++retries;
      continue;
    }
    if (retries > 0) {
      log_.write(service_, "accepting again after " + std::to_string(retries) +
                               " retries while out of descriptors");
      retries = 0;
    }
    pause = first_pause;
    if (ec) continue;  // a connection reset before it was accepted
    // Answers are small and often follow a push at once: without this, Nagle's algorithm
    // holds the second write until the peer's delayed ACK of the first (about 40 ms).
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    on_connection_(std::move(socket));
  }
}

}  // namespace velmora::devstack
