#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::testing {

// One request as it arrived on the wire.
struct recorded_request {
  std::string head;  // request line and header lines, raw, without the blank line
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;

  std::vector<std::string> header_values(std::string_view name) const;  // any letter case
};

// Raw bytes to answer with, or nullopt to hold the connection open without answering.
using responder = std::function<std::optional<std::string>(const recorded_request&)>;

// An HTTP/1.1 server on 127.0.0.1 (a free port) that records every request and answers with
// whatever the test wants, malformed responses included. Runs on its own thread.
class loopback_server {
 public:
  explicit loopback_server(responder respond);
  ~loopback_server();
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;

  std::uint16_t port() const;
  std::string url(std::string_view path_and_query = "/") const;
  // Thread: any. The requests received so far, in arrival order.
  std::vector<recorded_request> requests() const;

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// A complete response with Content-Length and Connection: close.
std::string http_response(int status, std::string_view reason,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::string_view body);

// A JSON body answered with 200 OK.
std::string json_response(std::string_view body);

}  // namespace velmora::testing
