#pragma once

#include <optional>
#include <string>

#include "files/file_server.hpp"
#include "net/beast.hpp"

namespace velmora::devstack {

struct upload_outcome {
  // Nothing when the client went away or stalled and there is nobody to answer.
  std::optional<http_response> response;
  std::string log_note;
  // False when the body was not read to its end: the connection is closed after the answer.
  bool is_body_read = false;
};

// Receives `POST /file/upload` whose header `header_parser` has read: checks the session, the
// size, the user's quota and the free disk space, then streams the form's `file` part to a
// temporary file that becomes the stored upload only once everything succeeded.
asio::awaitable<upload_outcome> receive_upload(
    beast::tcp_stream& stream, beast::flat_buffer& buffer,
    http::request_parser<http::empty_body>& header_parser, file_context& context);

// `{ "success": false, "message": ... }`.
http_response upload_failure(std::string_view message);

}  // namespace velmora::devstack
