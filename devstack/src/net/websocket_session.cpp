#include "net/websocket_session.hpp"

namespace velmora::devstack {

websocket_session::websocket_session(tcp::socket socket, websocket_limits limits)
    : ws_(std::move(socket)), limits_(limits) {}

asio::awaitable<void> websocket_session::run(http_request upgrade, text_handler on_text) {
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(30);
  timeouts.idle_timeout = limits_.idle_timeout;
  // Browsers cannot answer our pings from script, so silence is measured on data alone.
  timeouts.keep_alive_pings = false;
  ws_.set_option(timeouts);
  ws_.read_message_max(limits_.max_frame_bytes);
  ws_.text(true);

  auto [accept_error] = co_await ws_.async_accept(upgrade, use_tuple);
  if (accept_error) co_return;

  beast::flat_buffer buffer;
  while (!is_closing_) {
    auto [read_error, bytes] = co_await ws_.async_read(buffer, use_tuple);
    // Closed by the peer, timed out, too big (Beast answers 1009 itself) or reset.
    if (read_error) break;
    if (!ws_.got_text()) {
      close(websocket::close_code::unknown_data, "binary frames are not accepted");
      break;
    }
    auto data = buffer.cdata();
    on_text(std::string_view(static_cast<const char*>(data.data()), data.size()));
    buffer.consume(buffer.size());
  }
  is_closing_ = true;
  // Let a queued close frame go out before the session is dropped.
  while (is_writing_ && ws_.is_open()) {
    asio::steady_timer pause(ws_.get_executor(), std::chrono::milliseconds(5));
    co_await pause.async_wait(use_tuple);
  }
}

void websocket_session::send(std::string frame) {
  if (is_closing_) return;
  if (queue_.size() >= limits_.max_queued_frames ||
      queued_bytes_ + frame.size() > limits_.max_queued_bytes) {
    close(websocket::close_code::try_again_later, "reading too slowly");
    return;
  }
  queued_bytes_ += frame.size();
  queue_.push_back(std::move(frame));
  if (!is_writing_) {
    is_writing_ = true;
    asio::co_spawn(
        ws_.get_executor(), [self = shared_from_this()] { return self->write_loop(); },
        asio::detached);
  }
}

void websocket_session::close(websocket::close_code code, std::string_view reason) {
  if (is_closing_) return;
  is_closing_ = true;
  close_reason_ = websocket::close_reason(code, reason);
  if (!is_writing_) {
    is_writing_ = true;
    asio::co_spawn(
        ws_.get_executor(), [self = shared_from_this()] { return self->write_loop(); },
        asio::detached);
  }
}

asio::awaitable<void> websocket_session::write_loop() {
  while (!queue_.empty()) {
    auto [error, bytes] = co_await ws_.async_write(asio::buffer(queue_.front()), use_tuple);
    if (error) {
      queue_.clear();
      queued_bytes_ = 0;
      is_closing_ = true;
      break;
    }
    queued_bytes_ -= queue_.front().size();
    queue_.pop_front();
  }
  if (is_closing_ && !is_close_sent_ && ws_.is_open()) co_await close_now();
  is_writing_ = false;
}

asio::awaitable<void> websocket_session::close_now() {
  is_close_sent_ = true;
  auto [error] = co_await ws_.async_close(close_reason_, use_tuple);
  if (error) {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }
}

}  // namespace velmora::devstack
