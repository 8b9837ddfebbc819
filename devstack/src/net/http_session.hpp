#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// What one HTTP service plugs into the shared session loop.
struct http_service {
  std::string_view name;
  std::uint64_t body_limit = 0;
  std::chrono::seconds timeout{30};
  // Answers one request. Runs on the I/O thread; must not throw (services catch at their
  // boundary).
  std::function<handled_response(http_request&)> handle;
  // The answer to a request whose body exceeds `body_limit`.
  std::function<http_response()> too_large;
  request_log* log = nullptr;
};

// Serves HTTP/1.1 requests on one connection until it closes, times out or fails.
asio::awaitable<void> run_http_session(tcp::socket socket, const http_service& service);

}  // namespace velmora::devstack
