#include "bench_clients.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::bench {

client_fleet::client_fleet(asio::io_context& io, unsigned short port, std::size_t count,
                           frame_handler on_frame)
    : io_(io), port_(port), on_frame_(std::move(on_frame)) {
  for (std::size_t i = 0; i < count; ++i) clients_.push_back(std::make_unique<client>(io));
}

bool client_fleet::connect_all(std::chrono::seconds timeout) {
  for (std::size_t i = 0; i < clients_.size(); ++i) {
    asio::co_spawn(io_, open(i), asio::detached);
  }
  auto deadline = bench_clock::now() + timeout;
  while (opened_ + failed_ < clients_.size() && bench_clock::now() < deadline) {
    io_.run_for(std::chrono::milliseconds(10));
  }
  return opened_ == clients_.size();
}

asio::awaitable<void> client_fleet::open(std::size_t index) {
  auto& c = *clients_[index];
  auto [error] = co_await beast::get_lowest_layer(c.ws).async_connect(
      tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port_), use_tuple);
  if (!error) std::tie(error) = co_await c.ws.async_handshake("127.0.0.1", "/", use_tuple);
  if (error) {
    ++failed_;
    co_return;
  }
  c.ws.text(true);
  c.is_open = true;
  ++opened_;
  co_await read_loop(index);
}

asio::awaitable<void> client_fleet::read_loop(std::size_t index) {
  auto& c = *clients_[index];
  beast::flat_buffer buffer;
  for (;;) {
    auto [error, bytes] = co_await c.ws.async_read(buffer, use_tuple);
    if (error) break;
    auto data = buffer.cdata();
    on_frame_(index, std::string_view(static_cast<const char*>(data.data()), data.size()));
    buffer.consume(buffer.size());
  }
  c.is_open = false;
}

void client_fleet::send(std::size_t index, std::string frame) {
  auto& c = *clients_[index];
  if (!c.is_open) return;
  c.queue.push_back(std::move(frame));
  if (!c.is_writing) {
    c.is_writing = true;
    asio::co_spawn(io_, write_loop(index), asio::detached);
  }
}

asio::awaitable<void> client_fleet::write_loop(std::size_t index) {
  auto& c = *clients_[index];
  while (!c.queue.empty()) {
    auto [error, bytes] = co_await c.ws.async_write(asio::buffer(c.queue.front()), use_tuple);
    if (error) break;
    c.queue.pop_front();
  }
  c.queue.clear();
  c.is_writing = false;
}

void client_fleet::close_all() {
  for (auto& c : clients_) {
    boost::system::error_code ignored;
    beast::get_lowest_layer(c->ws).socket().close(ignored);
  }
}

double percentile(std::vector<double>& samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
  return samples[std::min(samples.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace velmora::bench
