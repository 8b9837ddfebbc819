#include "network/command_steps.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "network/charset.hpp"
#include "velmora/settings.hpp"

namespace velmora::network {
namespace {

constexpr std::string_view user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/91.0.4472.124 Safari/537.36";

// Tab or visible ASCII: what the page may be handed as a header value.
bool is_printable(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

// The texts of one kind of failure: its log line, the reply's `error` and `details`.
struct failure_texts {
  std::string_view log_prefix;
  std::string_view error;
  std::string_view details_prefix;
};

ApiResponse failure_reply(logger& log, const failure_texts& texts, const std::string& particulars) {
  log.write(std::string(texts.log_prefix) + particulars);
  ApiResponse reply;
  reply.error = std::string(texts.error);
  reply.details = std::string(texts.details_prefix) + particulars;
  return reply;
}

// Logs the status and the response headers.
void log_response_head(logger& log, const http_response_head& head) {
  std::string status = std::to_string(head.status);
  if (!head.reason.empty()) status += " " + head.reason;
  log.write("请求成功，状态码: " + status);
  log.write("响应头: " + debug_form(head.fields));
}

string_map printable_header_map(const http_response_head& head) {
  string_map headers;
  for (const header_field& field : head.fields) {
    if (is_printable(field.value)) headers.insert_or_assign(field.name, field.value);
  }
  return headers;
}

std::optional<std::vector<std::string>> extract_cookies(logger& log,
                                                        const http_response_head& head) {
  std::vector<std::string> cookies;
  for (const header_field& field : head.fields) {
    if (field.name == "set-cookie" && is_printable(field.value)) cookies.push_back(field.value);
  }
  log.write("提取的 Cookie: " + debug_form(cookies, &mask_set_cookie));
  if (cookies.empty()) return std::nullopt;
  return cookies;
}

// Taken out of the response, not copied.
std::string body_text(http_response&& response) {
  std::string_view content_type;
  for (const header_field& field : response.head.fields) {
    if (field.name == "content-type") content_type = field.value;
  }
  return decode_body(std::move(response.body), content_type);
}

// What the body log line shows for a JSON body nested too deep to be masked.
constexpr std::string_view too_deep_body = "<嵌套过深，未记录>";

// Logs the body text; a JSON body holding a password or token is logged masked instead, and
// one nested too deep to be masked is not logged.
void log_body(logger& log, const std::string& text, const scanned_json& scanned) {
  if (!scanned.is_valid && scanned.error.starts_with(nesting_limit_error)) {
    // Too deep to read, so too deep to mask: its secrets would go out in the clear.
    log.write("响应体: " + std::string(too_deep_body));
    return;
  }
  // The text as received unless it holds a secret; then the masked value, re-written.
  if (scanned.is_valid && scanned.is_masked) {
    log.write("响应体: " + masked_json_text(text));
    return;
  }
  log.write("响应体: " + mask_token_query_values(text));
}

}  // namespace

void append_fixed_headers(std::vector<header_field>& headers) {
  headers.push_back({"User-Agent", std::string(user_agent)});
  headers.push_back({"Accept", "*"});
  headers.push_back({"Referer", std::string(settings::referer_origin)});
}

void send_request(command_context context, http_request request, reply_sink reply,
                  response_handler on_response) {
  logger& log = context.log;
  if (is_cancelled(context.cancelled)) {
    reply(cancelled_reply(log));
    return;
  }
  request.on_progress = std::move(context.progress);
  request.cancelled = context.cancelled;
  context.runtime.send(std::move(request),
                       [&log, cancelled = context.cancelled, reply = std::move(reply),
                        on_response = std::move(on_response)](http_outcome outcome) {
                         if (is_cancelled(cancelled) && (!outcome || outcome->reading_error)) {
                           reply(cancelled_reply(log));
                           return;
                         }
                         if (!outcome) {
                           reply(sending_failure_reply(log, outcome.error()));
                           return;
                         }
                         try {
                           on_response(log, std::move(*outcome), reply);
                         } catch (const std::exception& error) {
                           // Memory ran out while building the reply: the page still gets its one
                           // answer.
                           reply(reading_failure_reply(log, error.what()));
                         }
                       });
}

ApiResponse sending_failure_reply(logger& log, const std::string& client_text) {
  return failure_reply(log, {"请求失败: ", "网络请求失败", "网络错误: "}, client_text);
}

ApiResponse cancelled_reply(logger& log) {
  log.write("请求已取消");
  ApiResponse reply;
  reply.error = "请求已取消";
  reply.details = "页面中止了请求";
  return reply;
}

ApiResponse invalid_data_reply(logger& log, const std::string& reason) {
  return failure_reply(log, {"请求数据无效: ", "请求数据无效", "数据错误: "}, reason);
}

ApiResponse reading_failure_reply(logger& log, const std::string& error_text) {
  return failure_reply(log, {"读取响应失败: ", "读取响应失败", "读取错误: "}, error_text);
}

received_response receive_response(logger& log, http_response&& response) {
  log_response_head(log, response.head);
  received_response received;
  received.headers = printable_header_map(response.head);
  received.cookies = extract_cookies(log, response.head);
  if (response.reading_error) {
    received.reading_error = std::move(response.reading_error);
    return received;
  }
  received.text = body_text(std::move(response));
  received.scanned = scan_json(received.text);
  log_body(log, received.text, received.scanned);
  return received;
}

void log_parse_outcome(logger& log, scanned_json&& scanned) {
  if (scanned.is_valid) {
    log.write("解析成功: " + std::move(scanned.debug_form));
  } else {
    log.write("解析失败: " + scanned.error);
  }
}

}  // namespace velmora::network
