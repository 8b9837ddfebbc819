/*
 * Turns a generic request from the page into an outgoing HTTP request and its response into a
 * reply. Staged files are claimed first, then method, headers, cookies and URL are settled, and
 * the data becomes either a multipart form or a JSON body. Each check that fails replies at once
 * and returns, so nothing is sent. Otherwise the reply sink moves into send_request, together with
 * the function that shapes the response.
 */
#include "network/api_request.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "network/multipart_form.hpp"
#include "network/request_url.hpp"

namespace velmora::network {
namespace {

// The page's method names and what goes on the wire; the comparison is exact.
std::optional<std::string> wire_method(std::string_view method) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> methods{
      {{"get", "GET"}, {"post", "POST"}, {"put", "PUT"}, {"patch", "PATCH"}, {"delete", "DELETE"}}};
  for (const auto& [page_name, wire_name] : methods) {
    if (method == page_name) return std::string(wire_name);
  }
  return std::nullopt;
}

bool is_content_type(const std::string& name) {
  static constexpr std::string_view content_type = "content-type";
  // With both ends given, std::equal also requires equal lengths, so "Content-Type" matches and
  // "Content-Type-X" does not. Only `a` is lowered, as the constant is already in lower case.
  return std::equal(
      name.begin(), name.end(), content_type.begin(), content_type.end(),
      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A valid JSON body goes to the page as it came, never as a built value: a body of many small
// records takes many times its size as one. Only a byte-order mark would not fit into the reply.
void reply_with_response(logger& log, http_response&& response, const reply_sink& reply) {
  received_response received = receive_response(log, std::move(response));
  if (received.reading_error) {
    reply(reading_failure_reply(log, *received.reading_error));
    return;
  }
  // Read now because the scan result is moved into the log call on the next line.
  const bool is_json = received.scanned.is_valid;
  log_parse_outcome(log, std::move(received.scanned));
  std::string& text = received.text;
  ApiResponse answer;
  // Set once the body could be read; no HTTP status is tested here.
  answer.success = true;
  if (is_json) {
    static constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.starts_with(byte_order_mark)) text.erase(0, byte_order_mark.size());
    answer.data = std::move(text);
  } else {
    // Text that is not JSON is sent as a JSON string, so `data` holds JSON text either way: hello
    // becomes "hello" with its quotes.
    answer.data = json_quoted(text);
  }
  answer.headers = std::move(received.headers);
  answer.cookies = std::move(received.cookies);
  reply(std::move(answer));
}

}  // namespace

void api_request(const ApiRequest& request, command_context context, reply_sink reply) {
  logger& log = context.log;
  log.write("开始通用 API 请求，参数: " + debug_form(request));

  // Claimed first, so the staged files are removed when the call ends, however it ends.
  std::expected<claimed_files, std::string> files =
      claim_file_records(request.data, context.staging);
  if (!files) {
    reply(invalid_data_reply(log, files.error()));
    return;
  }

  // The match is case-sensitive, so "get" is accepted and "GET" is refused.
  const std::optional<std::string> method = wire_method(request.method);
  if (!method) {
    log.write("不支持的请求方法: " + request.method);
    ApiResponse refused;
    refused.error = "不支持的请求方法";
    refused.details = "方法: " + request.method;
    reply(std::move(refused));
    return;
  }

  http_request outgoing;
  outgoing.method = *method;
  for (const auto& [name, value] : request.headers) outgoing.headers.push_back({name, value});
  if (request.cookies) {
    // Each cookie entry gets a Cookie header of its own; only the log line masks the values.
    for (const std::string& cookie : *request.cookies)
      outgoing.headers.push_back({"Cookie", cookie});
    log.write("添加的 Cookie: " + debug_form(*request.cookies, &mask_cookie_pairs));
  }
  append_fixed_headers(outgoing.headers);

  std::expected<std::string, std::string> url =
      url_with_params(context.runtime.curl(), request.url, request.params);
  if (!url) {
    reply(sending_failure_reply(log, url.error()));
    return;
  }
  outgoing.url = std::move(*url);

  const bool is_multipart = is_multipart_request(request.headers);
  // A JSON body has no place for file contents, so the call is refused instead of sending the
  // request without them.
  if (!is_multipart && !files->empty()) {
    reply(invalid_data_reply(log, "files are sent only with Content-Type multipart/form-data"));
    return;
  }
  // A "get" or null data skips both branches and leaves with neither form nor body, whatever its
  // headers say.
  if (request.method != "get" && !request.data.is_null() && is_multipart) {
    std::expected<multipart_form, std::string> form = build_multipart_form(request.data, *files);
    if (!form) {
      reply(invalid_data_reply(log, form.error()));
      return;
    }
    outgoing.form = std::move(*form);
  } else if (request.method != "get" && !request.data.is_null()) {
    outgoing.body = to_json_text(request.data);
    // The default applies only when the caller named no content type in any letter case, so a
    // given "CONTENT-TYPE" is kept and no second one is added.
    if (std::none_of(request.headers.begin(), request.headers.end(),
                     [](const auto& header) { return is_content_type(header.first); })) {
      outgoing.headers.push_back({"Content-Type", "application/json"});
    }
  }

  // `reply` is moved away here, so it must stay the last use; the earlier exits all call it before
  // this point.
  send_request(context, std::move(outgoing), std::move(reply), reply_with_response);
}

}  // namespace velmora::network
