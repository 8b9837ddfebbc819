#include "net/websocket_session.hpp"

#include <array>

namespace velmora::devstack {

websocket_session::websocket_session(tcp::socket socket, websocket_limits limits)
    : ws_(std::move(socket)), limits_(limits) {}

websocket_session::~websocket_session() {
  if (meter_) *meter_ -= queued_bytes_;
}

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
  ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close && ws_.reason().code >= 5000) fail_on_close_code();
  });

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

void websocket_session::fail_on_close_code() {
  // Beast checks close codes up to 4999 itself but would echo a code of 5000 or more, which no
  // range of RFC 6455 §7.4 allows: fail the connection with 1002 instead. Beast's echo then
  // finds the socket shut and ends the read. When a push is being written, a close frame
  // cannot be put between its bytes, so the connection is only cut.
  is_closing_ = true;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  boost::system::error_code ignored;
  if (!is_writing_) {
    constexpr std::array<unsigned char, 4> protocol_error_close{0x88, 0x02, 0x03, 0xEA};
    asio::write(socket, asio::buffer(protocol_error_close), ignored);
  }
  socket.shutdown(tcp::socket::shutdown_both, ignored);
}

void websocket_session::send(std::string frame) {
  if (is_closing_) return;
  if (queue_.size() >= limits_.max_queued_frames ||
      queued_bytes_ + frame.size() > limits_.max_queued_bytes) {
    cut_off_slow_reader();
    return;
  }
  count_queued(frame.size(), 0);
  queue_.push_back(std::move(frame));
  if (!is_writing_) start_writing();
}

void websocket_session::share_queue_meter(std::shared_ptr<std::size_t> meter) {
  meter_ = std::move(meter);
  *meter_ += queued_bytes_;
}

void websocket_session::count_queued(std::size_t added, std::size_t removed) {
  queued_bytes_ = queued_bytes_ + added - removed;
  if (meter_) *meter_ = *meter_ + added - removed;
}

void websocket_session::cut_off_slow_reader() {
  // The frame being written stays: its bytes are in use by the write.
  std::size_t kept = is_writing_ && !queue_.empty() ? 1 : 0;
  std::size_t dropped = 0;
  while (queue_.size() > kept) {
    dropped += queue_.back().size();
    queue_.pop_back();
  }
  count_queued(0, dropped);
  close(websocket::close_code::try_again_later, "reading too slowly");
}

void websocket_session::start_writing() {
  is_writing_ = true;
  asio::co_spawn(
      ws_.get_executor(), [self = shared_from_this()] { return self->write_loop(); },
      asio::detached);
}

void websocket_session::close(websocket::close_code code, std::string_view reason) {
  if (is_closing_) return;
  is_closing_ = true;
  close_reason_ = websocket::close_reason(code, reason);
  if (!is_writing_) start_writing();
  // A peer that does not read never lets the close frame out: cut the connection then.
  auto deadline = std::make_shared<asio::steady_timer>(ws_.get_executor(), limits_.close_deadline);
  deadline->async_wait([self = shared_from_this(), deadline](boost::system::error_code) {
    boost::system::error_code ignored;
    beast::get_lowest_layer(self->ws_).socket().close(ignored);
  });
}

asio::awaitable<void> websocket_session::write_loop() {
  while (!queue_.empty()) {
    auto [error, bytes] = co_await ws_.async_write(asio::buffer(queue_.front()), use_tuple);
    if (error) {
      count_queued(0, queued_bytes_);
      queue_.clear();
      is_closing_ = true;
      break;
    }
    count_queued(0, queue_.front().size());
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
