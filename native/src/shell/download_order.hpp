#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace velmora::shell {

// A download the page asked for: an http(s) address and the name the page offers for it (from
// a message, so hostile; see safe_download_name).
struct download_order {
  std::string url;
  std::string name;
};

// Why a download did not end in a saved file, as the page tells the user.
enum class download_failure_reason : std::uint8_t {
  link,       // not a download the shell takes: no http(s) address, or a malformed request
  status,     // the server answered outside 2xx; detail: the status code
  folder,     // the Downloads folder or the file in it could not be written; detail: the cause
  network,    // the transfer failed; detail: the network stack's message
  cancelled,  // the page cancelled it
};

struct download_failure {
  download_failure_reason reason;
  std::string detail;
};

// Thread: any. Reads the page's JSON {url, name}; only http and https addresses with a host
// are taken.
std::expected<download_order, download_failure> parse_download_order(std::string_view argument);

// Thread: any. The text a failed download is refused with: JSON {reason, detail}, with the
// reason's lower-case name ("status", …); detail is made valid UTF-8.
std::string download_refusal(const download_failure& failure);

}  // namespace velmora::shell
