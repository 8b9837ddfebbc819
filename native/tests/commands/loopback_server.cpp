/*
 * Accepts connections on a loopback port and handles each one by asynchronous steps on a single
 * thread: accept, read the head, read the body, answer. Each step starts the next, and the
 * handlers share ownership of the connection, which keeps its socket and buffer alive between
 * steps. The responder decides the reply; a request is recorded before its reply is sent, so a
 * client that has its answer can rely on finding the request in the list. That list is the state
 * shared with the test's thread and is guarded by a mutex.
 */
#include "loopback_server.hpp"

#include <algorithm>
#include <boost/asio.hpp>
#include <cctype>
#include <mutex>
#include <thread>

namespace velmora::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// This form of std::equal takes both ends, so texts of different length are unequal. The casts are
// needed because tolower is undefined for negative char values.
bool equals_ignoring_case(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Expects the head without its closing blank line. The views used while parsing point into head,
// so it is moved into the request only at the very end.
recorded_request parse_head(std::string head) {
  recorded_request request;
  std::string_view rest = head;
  const auto take_line = [&rest] {
    const auto end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    // The last line has no line break after it; the rest is then used up, which ends the header
    // loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    return line;
  };
  const std::string_view request_line = take_line();
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  request.method = std::string(request_line.substr(0, first_space));
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
  // characters from position 4.
  request.target =
      std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  while (!rest.empty()) {
    const std::string_view line = take_line();
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.head = std::move(head);
  return request;
}

}  // namespace

std::vector<std::string> recorded_request::header_values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [header_name, value] : headers) {
    if (equals_ignoring_case(header_name, name)) values.push_back(value);
  }
  return values;
}

struct loopback_server::state {
  // Port 0 asks the system for a free port. The acceptor needs io, so io must stay declared before
  // it.
  explicit state(responder respond_with)
      : respond(std::move(respond_with)),
        acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}

  // Each accepted connection starts the next accept, so connections are served side by side; an
  // error ends the chain.
  void accept() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;
      serve(std::make_shared<connection>(std::move(socket)));
      accept();
    });
  }

  struct connection {
    explicit connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string buffer;
    recorded_request request;
  };

  void serve(std::shared_ptr<connection> link) {
    asio::async_read_until(
        link->socket, asio::dynamic_buffer(link->buffer), "\r\n\r\n",
        [this, link](boost::system::error_code error, std::size_t head_size) {
          if (error) return;
          // head_size includes the four bytes of the blank line, which are cut off here.
          link->request = parse_head(link->buffer.substr(0, head_size - 4));
          // The read may have gone past the head. What remains in the buffer is the start of the
          // body.
          link->buffer.erase(0, head_size);
          // Without a Content-Length the body counts as empty.
          std::size_t body_size = 0;
          for (const std::string& length : link->request.header_values("content-length")) {
            body_size = std::stoul(length);
          }
          read_body(link, body_size);
        });
  }

  // Reads only what is missing: with 20 of 50 bytes in the buffer it waits for 30 more, then calls
  // itself again and takes the first branch.
  void read_body(std::shared_ptr<connection> link, std::size_t body_size) {
    if (link->buffer.size() >= body_size) {
      link->request.body = link->buffer.substr(0, body_size);
      answer(link);
      return;
    }
    asio::async_read(link->socket, asio::dynamic_buffer(link->buffer),
                     asio::transfer_exactly(body_size - link->buffer.size()),
                     [this, link, body_size](boost::system::error_code error, std::size_t) {
                       if (error) return;
                       read_body(link, body_size);
                     });
  }

  void answer(std::shared_ptr<connection> link) {
    // The responder runs outside the lock, so a slow one does not hold up requests().
    std::optional<std::string> reply = respond(link->request);
    {
      std::lock_guard lock(mutex);
      received.push_back(link->request);
    }
    if (!reply) {
      // Without this entry the last reference would go with the handler and the socket would
      // close, which the client would see as a failure.
      held.push_back(link);  // never answered; closed when the server stops
      return;
    }
    // async_write does not copy the bytes, so the handler holds them until the write is done.
    auto bytes = std::make_shared<std::string>(std::move(*reply));
    asio::async_write(link->socket, asio::buffer(*bytes),
                      [link, bytes](boost::system::error_code, std::size_t) {
                        boost::system::error_code ignored;
                        // Closing after the write ends the answer even when its Content-Length
                        // promised more bytes.
                        link->socket.shutdown(tcp::socket::shutdown_both, ignored);
                        link->socket.close(ignored);
                      });
  }

  responder respond;
  asio::io_context io;
  tcp::acceptor acceptor;
  std::vector<std::shared_ptr<connection>> held;  // io thread only
  mutable std::mutex mutex;
  std::vector<recorded_request> received;
  std::thread thread;
};

loopback_server::loopback_server(responder respond)
    : state_(std::make_unique<state>(std::move(respond))) {
  // The first accept is queued before the thread starts, because run() returns at once when it has
  // no work.
  state_->accept();
  state_->thread = std::thread([this] { state_->io.run(); });
}

// stop() makes run() return without waiting for open connections. The join must come before the
// state is destroyed, as the thread still uses it.
loopback_server::~loopback_server() {
  state_->io.stop();
  state_->thread.join();
}

// Asks the socket for the port the system chose, not the 0 it was opened with.
std::uint16_t loopback_server::port() const { return state_->acceptor.local_endpoint().port(); }

std::string loopback_server::url(std::string_view path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(port()) + std::string(path_and_query);
}

// Returns a copy made under the lock, which later arrivals do not change.
std::vector<recorded_request> loopback_server::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::string http_response(int status, std::string_view reason,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::string_view body) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const auto& [name, value] : headers) response += name + ": " + value + "\r\n";
  // The length is that of the body given, in bytes; a response with a wrong length has to be
  // written by hand.
  response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

std::string json_response(std::string_view body) {
  return http_response(200, "OK", {{"Content-Type", "application/json"}}, body);
}

}  // namespace velmora::testing
