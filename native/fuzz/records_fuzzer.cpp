// Feeds arbitrary bytes through everything that reads page or server input without the
// network: body decoding, argument and reply reading, the records' writers, debug forms and
// masking.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/charset.hpp"
#include "network/json_reader.hpp"
#include "network/log_format.hpp"
#include "network/records.hpp"

namespace {

using namespace velmora::network;

// Echoes the request's data, headers and cookies into a response, so the writer meets strings
// taken from the input. Its output must parse again: `value()` throws if it does not, and the
// uncaught exception ends the run as a finding.
void exercise_api_request(const json_value& value) {
  const auto request = read_api_request(value);
  if (!request) return;
  (void)debug_form(*request);
  ApiResponse response;
  response.success = true;
  response.data = to_json_text(request->data);
  response.headers = request->headers;
  response.cookies = request->cookies;
  (void)parse_json(write_api_response(response)).value();
}

// The two readers are tried independently, as one value may pass as both a request and a response.
void exercise_login(const json_value& value) {
  if (const auto request = read_login_request(value)) {
    (void)debug_form(*request);
    (void)parse_json(write_login_request(*request)).value();
  }
  if (const auto response = read_login_response(value)) {
    (void)debug_form(*response);
    (void)parse_json(write_login_response(*response)).value();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // These helpers take raw text, so they run before the parse below turns away input that is not
  // JSON.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)mask_cookie_pairs(text);
  (void)mask_set_cookie(text);
  (void)mask_header_value("Cookie", text);
  (void)decode_body(std::string(text), "text/plain; charset=gb18030");
  (void)parse_json(decode_body(std::string(text), "")).has_value();
  const auto parsed = parse_json(text);
  if (!parsed) return 0;
  (void)debug_form(mask_secrets(*parsed));
  exercise_api_request(*parsed);
  exercise_login(*parsed);
  // Commands carry their record under `request`, so the wrapped form is tried in addition to the
  // bare value.
  if (parsed->is_object()) {
    if (const auto member = parsed->find("request"); member != parsed->end()) {
      exercise_api_request(*member);
      exercise_login(*member);
    }
  }
  return 0;
}
