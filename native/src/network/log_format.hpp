#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "network/json_reader.hpp"
#include "network/records.hpp"

namespace velmora::network {

// One header line as sent or received; received names are in lower case.
struct header_field {
  std::string name;
  std::string value;
};

// What replaces a secret in a log line.
inline constexpr std::string_view masked = "***";

// Thread: any; none of these throw on hostile input, and none recurses deeper than
// `max_json_depth` (a deeper subtree is rendered as a masked placeholder).

// A copy of `value` with the value of every member named `password`, `token` or `…Token`
// masked, and token query values inside its strings (see below).
json_value mask_secrets(const json_value& value);
// URLs in `text` lose the values of their `token`/`…Token` query parameters: a QR sign-in's
// temporary token signs in whoever presents it.
std::string mask_token_query_values(std::string_view text);
// A `Cookie` line or a request's cookie string: every pair keeps its name, loses its value.
std::string mask_cookie_pairs(std::string_view cookies);
// A `Set-Cookie` value: the cookie's own value is masked, its attributes stay readable.
std::string mask_set_cookie(std::string_view set_cookie);
// A header value as it may be logged (cookie headers masked, names compared without case).
std::string mask_header_value(std::string_view name, std::string_view value);

// What one reading pass over a JSON text gives the log, without building the value (a body of
// millions of small records would take many times its size as a value).
struct scanned_json {
  bool is_valid = false;
  std::string error;       // the reader's message when not valid
  std::string debug_form;  // as debug_form(mask_secrets(value)) shows it, members in text order
  bool is_masked = false;  // whether masking changed anything
};
scanned_json scan_json(std::string_view text);
// A valid JSON text as compact JSON with the secrets masked, members in text order.
std::string masked_json_text(std::string_view text);

// Debug forms: record name with fields, strings quoted, lists in brackets, maps in braces.
std::string debug_form(const json_value& value);
std::string debug_form(const ApiRequest& request);
std::string debug_form(const LoginRequest& request);
std::string debug_form(const LoginResponse& response);
std::string debug_form(const std::vector<header_field>& fields);
// A cookie list, each string masked with `mask` (request cookies or Set-Cookie values).
std::string debug_form(const std::vector<std::string>& cookies,
                       std::string (*mask)(std::string_view));

}  // namespace velmora::network
