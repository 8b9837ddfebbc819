#pragma once

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/call_control.hpp"
#include "network/curl_library.hpp"
#include "network/log_format.hpp"
#include "network/multipart_form.hpp"
#include "network/progress_throttle.hpp"

namespace velmora::network {

// One request as the commands build it; `url` is final (query included).
struct http_request {
  std::string method;  // GET, POST, PUT, PATCH or DELETE
  std::string url;
  std::vector<header_field> headers;  // sent in this order, repeated names included
  std::optional<std::string> body;
  // Sent as multipart/form-data instead of `body`; curl writes the boundary into the
  // Content-Type, which replaces any the caller gave.
  std::optional<multipart_form> form;
  // Hears how much of the body has gone out (throttled); may be empty.
  progress_sink on_progress;
  // Once raised, the transfer is ended at curl's next progress call.
  cancel_flag cancelled;
};

struct http_response_head {
  long status = 0;
  std::string reason;
  std::vector<header_field> fields;  // names in lower case, in the order received
};

struct http_response {
  http_response_head head;
  std::string body;  // raw bytes
  // Set when the head arrived but the body could not be read to its end.
  std::optional<std::string> reading_error;
};

// A response, or the client's text for a sending failure (nothing usable came back).
using http_outcome = std::expected<http_response, std::string>;
using http_completion = std::function<void(http_outcome)>;

// One curl easy transfer and everything it points into. Lives on the network thread.
class http_transfer {
 public:
  // A body beyond this is not read on: a server streaming without end must not take all of
  // the host's memory. The business and file servers answer with small JSON documents.
  static constexpr std::size_t max_body_bytes = 64 * 1024 * 1024;

  // Checks the request (only http and https, no bytes that could break a header line) and
  // sets the transfer up with `curl`, which must outlive it; the failure text is the sending
  // failure to report.
  static std::expected<std::unique_ptr<http_transfer>, std::string> create(
      const curl_functions& curl, http_request request, http_completion on_done);
  ~http_transfer();
  http_transfer(const http_transfer&) = delete;
  http_transfer& operator=(const http_transfer&) = delete;

  CURL* handle() const noexcept { return easy_.get(); }
  // Called once by the runtime with curl's result; hands the outcome to the completion.
  void finish(CURLcode code);

 private:
  http_transfer(const curl_functions& curl, http_request request, http_completion on_done);
  std::expected<void, std::string> configure();
  static std::size_t on_header(char* data, std::size_t size, std::size_t count,
                               void* self) noexcept;
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) noexcept;
  static int on_progress(void* self, curl_off_t download_total, curl_off_t downloaded,
                         curl_off_t upload_total, curl_off_t uploaded) noexcept;
  std::expected<void, std::string> attach_form();
  void take_header_line(std::string_view line);
  bool is_followed_redirect() const;
  // curl's text for a failed transfer, or ours where we ended it.
  std::string failure_text(CURLcode code) const;

  const curl_functions& curl_;
  http_request request_;
  http_completion on_done_;
  curl_owned<CURL> easy_;
  curl_owned<curl_slist> header_lines_;
  curl_owned<curl_mime> mime_;
  progress_throttle progress_;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
  http_response response_;
  bool is_head_complete_ = false;
  bool is_body_too_large_ = false;
};

}  // namespace velmora::network
