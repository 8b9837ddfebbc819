#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/beast.hpp"

namespace velmora::bench {

using namespace velmora::devstack;
using bench_clock = std::chrono::steady_clock;

// A fleet of WebSocket clients on one io_context (one thread). Each received text frame is
// handed to `on_frame` with the client's index; sends are queued per client.
class client_fleet {
 public:
  using frame_handler = std::function<void(std::size_t client, std::string_view frame)>;

  client_fleet(asio::io_context& io, unsigned short port, std::size_t count,
               frame_handler on_frame);
  // Connects every client (blocking the calling thread until done or failed).
  bool connect_all(std::chrono::seconds timeout);
  // Queues a frame; must run on the fleet's io_context thread.
  void send(std::size_t client, std::string frame);
  void close_all();
  std::size_t size() const { return clients_.size(); }

 private:
  struct client {
    explicit client(asio::io_context& io) : ws(io) {}
    websocket::stream<beast::tcp_stream> ws;
    std::deque<std::string> queue;
    bool is_writing = false;
    bool is_open = false;
  };
  asio::awaitable<void> open(std::size_t index);
  asio::awaitable<void> read_loop(std::size_t index);
  asio::awaitable<void> write_loop(std::size_t index);

  asio::io_context& io_;
  unsigned short port_;
  std::vector<std::unique_ptr<client>> clients_;
  frame_handler on_frame_;
  std::size_t opened_ = 0;
  std::size_t failed_ = 0;
};

// p-th percentile (0..100) of the samples, which it sorts.
double percentile(std::vector<double>& samples, double p);

}  // namespace velmora::bench
