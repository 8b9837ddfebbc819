#include "net/http_session.hpp"

// g++ 12 reports the deallocation of Asio's coroutine frames as mismatched when one coroutine
// awaits another here; it is a false positive of that compiler version.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <array>
#include <cstdio>

namespace velmora::devstack {
namespace {

void log_request(const http_service& service, const http_request& request,
                 const handled_response& handled, std::chrono::steady_clock::time_point start) {
  if (!service.log) return;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::array<char, 32> took{};
  std::snprintf(took.data(), took.size(), "%.1fms", static_cast<double>(elapsed.count()) / 1000.0);
  std::string line = std::string(request.method_string()) + " " +
                     mask_query(std::string_view(request.target())) + " -> " +
                     std::to_string(handled.response.result_int());
  if (!handled.log_note.empty()) line += " " + handled.log_note;
  line += " ";
  line += took.data();
  service.log->write(service.name, line);
}

// Reads and drops what the client is still sending after a refusal, so that closing does not
// reset the connection before the client has read the answer.
asio::awaitable<void> drain(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, 64 * 1024> sink{};
  std::size_t total = 0;
  stream.expires_after(std::chrono::seconds(5));
  while (total < 64 * 1024 * 1024) {
    auto [error, bytes] = co_await stream.async_read_some(asio::buffer(sink), use_tuple);
    if (error) break;
    total += bytes;
  }
}

}  // namespace

asio::awaitable<void> run_http_session(tcp::socket socket, const http_service& service) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(service.body_limit);
    parser.header_limit(16 * 1024);
    stream.expires_after(service.timeout);
    auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    if (read_error == http::error::body_limit) {
      auto response = service.too_large();
      response.keep_alive(false);
      response.prepare_payload();
      if (service.log) service.log->write(service.name, "request body over the limit -> 413");
      co_await http::async_write(stream, response, use_tuple);
      co_await drain(stream);
      co_return;
    }
    // End of stream, time-out, reset or a malformed request: nothing more to say.
    if (read_error) break;

    auto start = std::chrono::steady_clock::now();
    auto request = parser.release();
    auto handled = service.handle(request);
    handled.response.version(request.version());
    handled.response.keep_alive(request.keep_alive());
    handled.response.prepare_payload();
    log_request(service, request, handled, start);

    bool is_keep_alive = handled.response.keep_alive();
    auto [write_error, written] = co_await http::async_write(stream, handled.response, use_tuple);
    if (write_error || !is_keep_alive) break;
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace velmora::devstack
