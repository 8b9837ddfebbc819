#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/log.hpp"
#include "net/beast.hpp"

namespace velmora::devstack {

// A response and a short note for the request log (e.g. the business code).
struct handled_response {
  http_response response;
  std::string log_note;
};

// How a service words a refusal of the transport (400 malformed framing, 413 too large).
using refusal_factory = std::function<http_response(http::status, std::string_view message)>;

// What one HTTP service plugs into the shared session loop.
struct http_service {
  std::string_view name;
  std::uint64_t body_limit = 0;
  std::chrono::seconds timeout{30};
  // Answers one request from the client at the given address. Runs on the I/O thread; must
  // not throw (services catch at their boundary).
  std::function<asio::awaitable<handled_response>(http_request&, std::string client)> handle;
  refusal_factory refusal;
  request_log* log = nullptr;
};

// Serves HTTP/1.1 requests on one connection until it closes, times out or fails.
asio::awaitable<void> run_http_session(tcp::socket socket, const http_service& service);

// Building blocks for sessions that read bodies their own way (the file server streams).

// Why a request's header cannot be served: its status and message.
struct header_refusal {
  http::status status;
  std::string message;
};

// Reads one request header. Nothing (and `is_closed`) when the peer closed, timed out or
// reset; a refusal for a malformed or ambiguous header (answer it and close the connection).
struct header_outcome {
  bool is_closed = false;
  std::optional<header_refusal> refusal;
};
asio::awaitable<header_outcome> read_request_header(beast::tcp_stream& stream,
                                                    beast::flat_buffer& buffer,
                                                    http::request_parser<http::empty_body>& parser,
                                                    std::chrono::seconds timeout);

// Writes a refusal and closes the connection gracefully (reading what the client still sends,
// so the answer is not lost to a reset).
asio::awaitable<void> refuse_and_close(beast::tcp_stream& stream, http_response response);

// One request line for the log: method, masked target, status, note and time taken.
void log_request(request_log* log, std::string_view service, const http::request_header<>& request,
                 unsigned status, std::string_view note,
                 std::chrono::steady_clock::time_point start);

}  // namespace velmora::devstack
