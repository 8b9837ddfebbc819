/*
 * Renders requests, responses and JSON as log text with passwords, tokens and cookie values
 * replaced by `***`. JSON takes one of two routes: mask_secrets copies a value that is already
 * built and debug_form then prints the copy, while scan_json and masked_json_text drive a
 * masking_writer straight from the parser's events. Both routes ask is_secret_member about names
 * and pass strings through mask_token_query_values, so a change to either function affects both.
 * The debug_form overload for a plain JSON value masks no members itself; its caller has to apply
 * mask_secrets first, as the ApiRequest overload does.
 */
#include "network/log_format.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

namespace velmora::network {
namespace {

bool equals_ignoring_case(std::string_view left, std::string_view right) {
  // The four-iterator form of equal compares lengths too, so a mere prefix is no match; the casts
  // matter because tolower is undefined for negative char values.
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// `token` and camel-case names ending in it (`tempToken`, `accessToken`) carry credentials.
bool is_token_name(std::string_view name) {
  // Case counts, and the size test asks for something in front of `Token`: `tempToken` matches,
  // `tokenId` does not.
  return name == "token" || (name.size() > 5 && name.ends_with("Token"));
}

bool is_secret_member(std::string_view name) { return name == "password" || is_token_name(name); }

bool is_query_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Builds the masked copy from the top down. The root has depth 0, so values at depth 128 are still
// copied and anything at 129 becomes `***`, which bounds the recursion.
json_value mask_secrets_within(const json_value& value, std::size_t depth) {
  if (depth > max_json_depth) return json_value(std::string(masked));
  if (value.is_object()) {
    json_value copy = json_value::object();
    for (const auto& [name, member] : value.items()) {
      // The name decides before the member is looked at: an object or array under `token` is
      // replaced whole, not searched.
      copy[name] = is_secret_member(name) ? json_value(std::string(masked))
                                          : mask_secrets_within(member, depth + 1);
    }
    return copy;
  }
  if (value.is_array()) {
    json_value copy = json_value::array();
    for (const json_value& item : value) copy.push_back(mask_secrets_within(item, depth + 1));
    return copy;
  }
  if (value.is_string())
    return json_value(mask_token_query_values(value.get_ref<const std::string&>()));
  return value;
}

// Appends to one shared string instead of joining the results of the inner calls. `{"a":[1,"x"]}`
// comes out as `{"a": [1, "x"]}`.
void append_debug_form(std::string& out, const json_value& value, std::size_t depth) {
  if (depth > max_json_depth) {
    out += masked;
    return;
  }
  if (value.is_object()) {
    out += '{';
    bool is_first = true;
    for (const auto& [name, member] : value.items()) {
      if (!is_first) out += ", ";
      is_first = false;
      out += json_quoted(name);
      out += ": ";
      append_debug_form(out, member, depth + 1);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool is_first = true;
    for (const json_value& item : value) {
      if (!is_first) out += ", ";
      is_first = false;
      append_debug_form(out, item, depth + 1);
    }
    out += ']';
  } else {
    out += to_json_text(value);
  }
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "name=value" keeps "name=", a bare token (a value without a name) is masked whole.
std::string mask_pair(std::string_view pair) {
  const std::string_view trimmed = trim_spaces(pair);
  // Only the first `=` splits, so `sid=a=b` becomes `sid=***` and no part of the value remains.
  const auto equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::string(masked);
  return std::string(trimmed.substr(0, equals + 1)) + std::string(masked);
}

std::string debug_form(const string_map& entries, bool is_header_map) {
  std::string out = "{";
  bool is_first = true;
  for (const auto& [name, value] : entries) {
    if (!is_first) out += ", ";
    is_first = false;
    const std::string shown = is_header_map            ? mask_header_value(name, value)
                              : is_secret_member(name) ? std::string(masked)
                                                       : value;
    out += json_quoted(name) + ": " + json_quoted(shown);
  }
  return out + "}";
}

// Writes a JSON text as it reads it, never building the value: in debug form or as compact
// JSON, secrets masked as mask_secrets would mask them, members in the text's order.
class masking_writer {
 public:
  // Holds `out` by reference and the separators as views, so all three must outlive the writer.
  // The separators alone tell the two output styles apart.
  masking_writer(std::string& out, std::string_view item_separator, std::string_view key_separator)
      : out_(out), item_separator_(item_separator), key_separator_(key_separator) {}

  bool null() { return scalar("null"); }
  bool boolean(bool value) { return scalar(value ? "true" : "false"); }
  bool number_integer(json_value::number_integer_t value) { return scalar(std::to_string(value)); }
  bool number_unsigned(json_value::number_unsigned_t value) {
    return scalar(std::to_string(value));
  }
  bool number_float(json_value::number_float_t value, const std::string&) {
    return scalar(to_json_text(json_value(value)));
  }
  bool string(std::string& value) {
    if (skipped_depth_ > 0) return true;
    std::string shown = mask_token_query_values(value);
    if (shown != value) is_masked_ = true;
    return scalar(json_quoted(shown));
  }
  bool binary(json_value::binary_t&) { return true; }  // JSON text has none
  bool start_object(std::size_t) { return open('{', false); }
  bool start_array(std::size_t) { return open('[', true); }
  bool end_object() { return close('}'); }
  bool end_array() { return close(']'); }
  bool key(std::string& name) {
    if (skipped_depth_ > 0) return true;
    // The separator of an object goes before the name, which is why scalar and open leave objects
    // out when they call separate.
    separate();
    out_ += json_quoted(name);
    out_ += key_separator_;
    // Remembered for exactly one value: masks_secret reads and clears it when that value arrives.
    is_next_secret_ = is_secret_member(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  bool is_masked() const { return is_masked_; }
  const std::string& error() const { return error_; }

 private:
  struct level {
    bool is_array;
    bool is_first = true;
  };

  void separate() {
    if (levels_.empty()) return;
    if (!levels_.back().is_first) out_ += item_separator_;
    levels_.back().is_first = false;
  }
  // A value in place of a secret: "***", its subtree skipped.
  bool masks_secret(bool is_container) {
    if (!is_next_secret_) return false;
    is_next_secret_ = false;
    is_masked_ = true;
    out_ += json_quoted(masked);
    // A secret scalar is finished at once, but a secret container still sends its inner events,
    // which must be swallowed up to its closing bracket. For `{"token":{"a":[1]}}` the count goes
    // 1, 2, 1, 0, and only the outer brackets are written.
    if (is_container) skipped_depth_ = 1;
    return true;
  }
  bool scalar(std::string_view text) {
    if (skipped_depth_ > 0) return true;
    if (levels_.empty() || levels_.back().is_array) separate();
    if (!masks_secret(false)) out_ += text;
    return true;
  }
  bool open(char bracket, bool is_array) {
    if (skipped_depth_ > 0) {
      ++skipped_depth_;
      return true;
    }
    if (levels_.empty() || levels_.back().is_array) separate();
    if (masks_secret(true)) return true;
    out_ += bracket;
    levels_.push_back({is_array});
    return true;
  }
  bool close(char bracket) {
    if (skipped_depth_ > 0) {
      // The bracket that brings the count to 0 belongs to the masked container, which open never
      // pushed, so nothing is popped or written for it.
      --skipped_depth_;
      return true;
    }
    levels_.pop_back();
    out_ += bracket;
    return true;
  }

  std::string& out_;
  std::string_view item_separator_;
  std::string_view key_separator_;
  // Holds only containers whose opening bracket was written; a masked one is counted in
  // skipped_depth_ instead.
  std::vector<level> levels_;
  std::size_t skipped_depth_ = 0;
  bool is_next_secret_ = false;
  bool is_masked_ = false;
  std::string error_;
};

std::string optional_debug_form(const std::optional<std::string>& text) {
  return text ? "Some(" + json_quoted(*text) + ")" : "None";
}

}  // namespace

json_value mask_secrets(const json_value& value) { return mask_secrets_within(value, 0); }

// Walks from `=` to `=` and looks backwards for a name that follows `?` or `&`. For
// `a?token=x&b=1` the first `=` is at 7, the name starts at 2 and the value ends at 9, which gives
// `a?token=***&b=1`. Text outside the masked values is copied unchanged.
std::string mask_token_query_values(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  std::size_t equals = text.find('=');
  while (equals != std::string_view::npos) {
    std::size_t name_start = equals;
    while (name_start > 0 && is_query_name_char(text[name_start - 1])) --name_start;
    const bool is_query_pair =
        name_start > 0 && (text[name_start - 1] == '?' || text[name_start - 1] == '&');
    if (is_query_pair && is_token_name(text.substr(name_start, equals - name_start))) {
      const std::size_t value_end =
          std::min(text.find_first_of("&#\"' \t", equals + 1), text.size());
      out.append(text.substr(copied, equals + 1 - copied));
      out += masked;
      copied = value_end;
      // Resuming behind the value keeps a `=` inside it, such as base64 padding, from being taken
      // for a new pair.
      equals = text.find('=', value_end);
    } else {
      equals = text.find('=', equals + 1);
    }
  }
  out.append(text.substr(copied));
  return out;
}

// Blank pieces are dropped and the joints made uniform: `a=1;; b` becomes `a=***; ***`.
std::string mask_cookie_pairs(std::string_view cookies) {
  std::string out;
  while (true) {
    const auto separator = cookies.find(';');
    const std::string_view pair = cookies.substr(0, separator);
    if (!trim_spaces(pair).empty()) {
      if (!out.empty()) out += "; ";
      out += mask_pair(pair);
    }
    if (separator == std::string_view::npos) break;
    cookies.remove_prefix(separator + 1);
  }
  return out;
}

std::string mask_set_cookie(std::string_view set_cookie) {
  const auto separator = set_cookie.find(';');
  std::string out = mask_pair(set_cookie.substr(0, separator));
  // The tail starts at the `;` itself, so `sid=abc; Path=/` becomes `sid=***; Path=/`.
  if (separator != std::string_view::npos) out += set_cookie.substr(separator);
  return out;
}

std::string mask_header_value(std::string_view name, std::string_view value) {
  if (equals_ignoring_case(name, "cookie")) return mask_cookie_pairs(value);
  if (equals_ignoring_case(name, "set-cookie")) return mask_set_cookie(value);
  return std::string(value);
}

scanned_json scan_json(std::string_view text) {
  scanned_json scanned;
  if (auto too_deep = check_nesting(text)) {
    scanned.error = too_deep->error();
    return scanned;
  }
  masking_writer writer(scanned.debug_form, ", ", ": ");
  scanned.is_valid = json_value::sax_parse(text, &writer);
  scanned.is_masked = writer.is_masked();
  if (!scanned.is_valid) {
    scanned.error = writer.error();
    // Events before the error have already been written, so the partial text is discarded and its
    // memory offered back.
    scanned.debug_form.clear();
    scanned.debug_form.shrink_to_fit();
  }
  return scanned;
}

std::string masked_json_text(std::string_view text) {
  std::string out;
  masking_writer writer(out, ",", ":");
  // Valid input is a precondition: the result of the parse is not consulted, so text that breaks
  // off would yield only the part written before the break.
  json_value::sax_parse(text, &writer);
  return out;
}

std::string debug_form(const json_value& value) {
  std::string out;
  append_debug_form(out, value, 0);
  return out;
}

std::string debug_form(const ApiRequest& request) {
  std::string out = "ApiRequest { url: " + json_quoted(mask_token_query_values(request.url));
  out += ", method: " + json_quoted(request.method);
  out += ", headers: " + debug_form(request.headers, true);
  out += ", cookies: ";
  out += request.cookies ? "Some(" + debug_form(*request.cookies, &mask_cookie_pairs) + ")"
                         : std::string("None");
  out += ", params: " + debug_form(request.params, false);
  out += ", data: " + debug_form(mask_secrets(request.data));
  return out + " }";
}

std::string debug_form(const LoginRequest& request) {
  // The password is replaced by a constant, so neither its length nor whether it was empty can be
  // read from the log.
  return "LoginRequest { region: " + json_quoted(request.region) +
         ", phone: " + json_quoted(request.phone) + ", password: " + json_quoted(masked) + " }";
}

std::string debug_form(const LoginResponse& response) {
  std::string out = "LoginResponse { code: " + std::to_string(response.code) + ", result: ";
  out += response.result ? "Some(LoginResult { id: " + json_quoted(response.result->id) +
                               ", token: " + json_quoted(masked) + " })"
                         : std::string("None");
  out += ", message: " + optional_debug_form(response.message);
  return out + " }";
}

std::string debug_form(const std::vector<header_field>& fields) {
  std::string out = "{";
  bool is_first = true;
  for (const header_field& field : fields) {
    if (!is_first) out += ", ";
    is_first = false;
    // Fields stay a list, so repeated names such as `set-cookie` each appear, in the order given.
    out += json_quoted(field.name) + ": " + json_quoted(mask_header_value(field.name, field.value));
  }
  return out + "}";
}

std::string debug_form(const std::vector<std::string>& cookies,
                       std::string (*mask)(std::string_view)) {
  std::string out = "[";
  bool is_first = true;
  for (const std::string& cookie : cookies) {
    if (!is_first) out += ", ";
    is_first = false;
    out += json_quoted(mask(cookie));
  }
  return out + "]";
}

}  // namespace velmora::network
