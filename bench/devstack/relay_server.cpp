/*
 * Accepts connections through the listener and runs one coroutine per socket, which reads the
 * upgrade request and hands it to a new session. Text that a session receives goes to every live
 * session in sessions_, its sender included. The list holds weak pointers, so it keeps no client
 * alive.
 */
#include "relay_server.hpp"

#include <algorithm>

namespace velmora::bench {

relay_server::relay_server(asio::io_context& io)
    : io_(io),
      listener_(
          io, 0,
          [this](tcp::socket socket) {
            asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
          },
          quiet_log_, "relay") {}

asio::awaitable<void> relay_server::serve(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  http_request upgrade;
  auto [error, bytes] = co_await http::async_read(stream, buffer, upgrade, use_tuple);
  if (error) co_return;
  auto session = std::make_shared<websocket_session>(stream.release_socket(), websocket_limits{});
  sessions_.push_back(session);
  co_await session->run(std::move(upgrade), [this](std::string_view text) {
    std::string frame(text);
    for (const auto& weak : sessions_) {
      if (auto peer = weak.lock()) peer->send(frame);
    }
  });
  // The local shared_ptr still holds this session, so its entry has not expired and must be
  // matched by pointer.
  std::erase_if(sessions_,
                [&](const auto& weak) { return weak.expired() || weak.lock() == session; });
}

}  // namespace velmora::bench
