/*
 * Serves one connection as a loop of header, body, handler and response, one request at a time.
 * The header is read and checked by itself first, so an oversized declared length or ambiguous
 * framing is refused before any body is read. Refusals end the connection through a lingering
 * close, while other read failures end it without an answer. The header and refusal steps also
 * work alone, for sessions that read bodies in their own way.
 */
#include "net/http_session.hpp"

// g++ 12 reports the deallocation of Asio's coroutine frames as mismatched when one coroutine
// awaits another here; it is a false positive of that compiler version.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <array>
#include <cstdio>
#include <velmora/common/text.hpp>

namespace velmora::devstack {
namespace {

// Request smuggling hides in ambiguous framing: a body length that two readers could take
// differently is refused (RFC 9112 §6.3), and a coding other than chunked is not spoken here.
std::optional<header_refusal> framing_refusal(const http::request_header<>& header) {
  auto coding = header.find(http::field::transfer_encoding);
  if (coding == header.end()) return std::nullopt;
  // Repeated Transfer-Encoding fields are refused even when their values agree.
  if (header.count(http::field::transfer_encoding) > 1 ||
      header.count(http::field::content_length) > 0) {
    return header_refusal{http::status::bad_request,
                          "Transfer-Encoding and Content-Length must not be combined"};
  }
  if (common::ascii_lower(common::trim(coding->value())) != "chunked") {
    return header_refusal{http::status::bad_request,
                          "the only transfer coding accepted is a lone chunked"};
  }
  return std::nullopt;
}

// An end of stream, even partway through a message, shares the HTTP error category but is a
// departed peer, not bad syntax, so it gets no answer.
bool is_parse_error(const boost::system::error_code& error) {
  return error.category() == http::make_error_code(http::error::bad_target).category() &&
         error != http::error::end_of_stream && error != http::error::partial_message;
}

// Reads and drops what the client is still sending after a refusal, so that closing does not
// reset the connection before the client has read the answer.
asio::awaitable<void> drain(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  // Sending ends first, so the client sees the end of the answer while its own data is still being
  // read.
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, 64 * 1024> sink{};
  std::size_t total = 0;
  // Set once for the whole loop: a client that trickles bytes is dropped after 5 seconds, and a
  // fast one after about 64 MiB.
  stream.expires_after(std::chrono::seconds(5));
  while (total < 64 * 1024 * 1024) {
    auto [error, bytes] = co_await stream.async_read_some(asio::buffer(sink), use_tuple);
    if (error) break;
    total += bytes;
  }
}

}  // namespace

void log_request(request_log* log, std::string_view service, const http::request_header<>& request,
                 unsigned status, std::string_view note,
                 std::chrono::steady_clock::time_point start) {
  if (!log) return;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::array<char, 32> took{};
  // One decimal of a millisecond: 1234 microseconds become "1.2ms".
  std::snprintf(took.data(), took.size(), "%.1fms", static_cast<double>(elapsed.count()) / 1000.0);
  std::string line = std::string(request.method_string()) + " " +
                     mask_query(std::string_view(request.target())) + " -> " +
                     std::to_string(status);
  if (!note.empty()) line += " " + std::string(note);
  line += " ";
  line += took.data();
  log->write(service, line);
}

asio::awaitable<header_outcome> read_request_header(beast::tcp_stream& stream,
                                                    beast::flat_buffer& buffer,
                                                    http::request_parser<http::empty_body>& parser,
                                                    std::chrono::seconds timeout) {
  parser.header_limit(16 * 1024);
  // This deadline is not renewed until the next header, so an ordinary request's header, body and
  // response share it, as does the idle wait before the request.
  stream.expires_after(timeout);
  auto [error, bytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
  // Reported already at the header when Content-Length exceeds the limit. It has to be tested
  // before is_parse_error, which would match it too and turn the 413 into a 400.
  if (error == http::error::body_limit) {
    co_return header_outcome{
        false, header_refusal{http::status::payload_too_large, "the request body is too large"}};
  }
  // A header over the 16 KiB limit also ends up here, as a 400.
  if (is_parse_error(error)) {
    co_return header_outcome{
        false, header_refusal{http::status::bad_request, "malformed request: " + error.message()}};
  }
  if (error) co_return header_outcome{true, std::nullopt};
  co_return header_outcome{false, framing_refusal(parser.get())};
}

asio::awaitable<void> refuse_and_close(beast::tcp_stream& stream, http_response response) {
  response.keep_alive(false);
  response.prepare_payload();
  // A failed write is not examined: on a dead connection the drain's first read fails as well and
  // ends it.
  co_await http::async_write(stream, response, use_tuple);
  co_await drain(stream);
}

// The socket moves into the coroutine, but the service is held by reference and must outlive every
// session that uses it.
asio::awaitable<void> run_http_session(tcp::socket socket, const http_service& service) {
  boost::system::error_code no_peer;
  auto client = socket.remote_endpoint(no_peer).address().to_string();
  beast::tcp_stream stream(std::move(socket));
  // Outlives each request, since a read may already hold the start of the next pipelined one.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::empty_body> header_parser;
    header_parser.body_limit(service.body_limit);
    auto header = co_await read_request_header(stream, buffer, header_parser, service.timeout);
    if (header.is_closed) break;
    if (header.refusal) {
      if (service.log) {
        service.log->write(service.name,
                           "refused: " + header.refusal->message + " -> " +
                               std::to_string(static_cast<int>(header.refusal->status)));
      }
      co_await refuse_and_close(stream,
                                service.refusal(header.refusal->status, header.refusal->message));
      co_return;
    }
    // Takes over the parsed header and goes on with a string body. This works only while no body
    // has been parsed, which reading the header alone ensures.
    http::request_parser<http::string_body> parser(std::move(header_parser));
    parser.body_limit(service.body_limit);
    auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
    // A chunked body declares no total length, so its excess shows only here, not at the header.
    if (read_error == http::error::body_limit) {
      if (service.log) service.log->write(service.name, "request body over the limit -> 413");
      co_await refuse_and_close(stream, service.refusal(http::status::payload_too_large,
                                                        "the request body is too large"));
      co_return;
    }
    // End of stream, time-out, reset or a malformed body: nothing more to say.
    if (read_error) break;

    // Taken after the body has arrived: the logged time covers the handler and preparing the
    // response, not the upload or the write.
    auto start = std::chrono::steady_clock::now();
    auto request = parser.release();
    auto handled = co_await service.handle(request, client);
    // The version goes first because keep_alive words the Connection field by it: staying open
    // needs no field in HTTP/1.1 but "keep-alive" in 1.0. The request's wish replaces whatever the
    // handler set.
    handled.response.version(request.version());
    handled.response.keep_alive(request.keep_alive());
    handled.response.prepare_payload();
    log_request(service.log, service.name, request, handled.response.result_int(), handled.log_note,
                start);

    bool is_keep_alive = handled.response.keep_alive();
    auto [write_error, written] = co_await http::async_write(stream, handled.response, use_tuple);
    if (write_error || !is_keep_alive) break;
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace velmora::devstack
