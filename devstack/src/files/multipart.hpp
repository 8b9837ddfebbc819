#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace velmora::devstack {

// The header of one part of a multipart/form-data body.
struct form_part_header {
  std::string name;
  std::optional<std::string> filename;
  std::string media_type;  // the part's Content-Type, "" when absent
};

// Splits a multipart/form-data body as it arrives, piece by piece, holding no more than a
// part header and a delimiter's length of data: a 20 MiB file passes through in the pieces
// the network delivers. The boundary comes from the Content-Type header, or, when a client
// sent the bare media type, from the body's first line. Failures carry code 400.
class multipart_reader {
 public:
  struct handlers {
    // A part begins; a failure stops the reading.
    std::function<result<void>(const form_part_header&)> on_part;
    // The next piece of the current part's data.
    std::function<result<void>(std::string_view)> on_data;
  };

  multipart_reader(std::string_view content_type, handlers on);

  result<void> feed(std::string_view bytes);
  // The body has ended: fails unless the closing delimiter was read.
  result<void> finish() const;

 private:
  enum class state { preamble, after_delimiter, headers, data, done };

  result<void> step();
  result<void> read_preamble();
  result<void> read_after_delimiter();
  result<void> read_headers();
  result<void> read_data();

  handlers on_;
  std::string delimiter_;  // "--" + boundary; empty until known
  std::string pending_;
  state state_ = state::preamble;
};

}  // namespace velmora::devstack
