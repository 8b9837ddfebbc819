#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace velmora::devstack {

struct form_part {
  std::string name;
  std::optional<std::string> filename;
  std::string media_type;  // the part's Content-Type, "" when absent
  std::string_view data;   // points into the body given to parse_multipart
};

// Splits a multipart/form-data body. The boundary comes from the Content-Type header, or,
// when a client sent the bare media type, from the body's first line. Fails with 400.
result<std::vector<form_part>> parse_multipart(std::string_view content_type,
                                               std::string_view body);

}  // namespace velmora::devstack
