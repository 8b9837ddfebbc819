#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/beast.hpp"

namespace velmora::devstack {

struct websocket_limits {
  std::size_t max_frame_bytes = 256 * 1024;
  std::chrono::seconds idle_timeout{60};
  // A client that reads slower than this much queued output is cut off; it catches up by
  // sync after reconnecting, so nothing is lost.
  std::size_t max_queued_frames = 4096;
  std::size_t max_queued_bytes = 16 * 1024 * 1024;
  // A close the service starts is given this long to reach a peer that may not be reading;
  // then the connection is cut.
  std::chrono::seconds close_deadline{10};
};

// One WebSocket connection: a read loop that hands each text frame to a callback and a write
// queue that keeps exactly one write in flight. All calls happen on the I/O thread.
class websocket_session : public std::enable_shared_from_this<websocket_session> {
 public:
  using text_handler = std::function<void(std::string_view)>;

  websocket_session(tcp::socket socket, websocket_limits limits);
  websocket_session(const websocket_session&) = delete;
  websocket_session& operator=(const websocket_session&) = delete;
  ~websocket_session();

  // Completes the upgrade and reads until the connection ends. Binary frames close the
  // connection with 1003, frames over the limit with 1009.
  asio::awaitable<void> run(http_request upgrade, text_handler on_text);
  // Queues one text frame; ignored once the session is closing.
  void send(std::string frame);
  // Sends a close frame with `code` after the frames already queued.
  void close(websocket::close_code code, std::string_view reason);
  bool is_open() const { return !is_closing_; }
  // Bytes of frames queued and not yet written.
  std::size_t queued_bytes() const { return queued_bytes_; }
  // Counts this session's queued bytes into `meter` too (a total across sessions).
  void share_queue_meter(std::shared_ptr<std::size_t> meter);
  // Drops the frames not yet being written and closes with 1013: the client catches up with
  // sync after reconnecting.
  void cut_off_slow_reader();

 private:
  asio::awaitable<void> write_loop();
  void count_queued(std::size_t added, std::size_t removed);
  void start_writing();
  asio::awaitable<void> close_now();
  void fail_on_close_code();

  websocket::stream<beast::tcp_stream> ws_;
  websocket_limits limits_;
  std::deque<std::string> queue_;
  std::size_t queued_bytes_ = 0;
  std::shared_ptr<std::size_t> meter_;
  bool is_writing_ = false;
  bool is_closing_ = false;
  bool is_close_sent_ = false;
  websocket::close_reason close_reason_;
};

}  // namespace velmora::devstack
