#include "network/login_api.hpp"

#include <utility>

namespace velmora::network {
namespace {

constexpr std::string_view login_path = "/user/login";

// The body as a value holding only what a LoginResponse reads (code, message, result's id and
// token): members it ignores are read past, not kept, however large the body.
std::expected<json_value, std::string> parse_login_members(std::string_view text) {
  if (auto too_deep = check_nesting(text)) return *too_deep;
  // Anything but an object fails to read whatever it holds, so its contents are not kept.
  const auto first = text.find_first_not_of(" \t\r\n");
  const bool is_object = first != std::string_view::npos && text[first] == '{';
  const auto keeps = [is_object](int depth, json_value::parse_event_t event, json_value& parsed) {
    if (!is_object) return depth == 0;
    if (event != json_value::parse_event_t::key) return true;
    const auto& name = parsed.get_ref<const std::string&>();
    if (depth == 1) return name == "code" || name == "result" || name == "message";
    return depth != 2 || name == "id" || name == "token";
  };
  try {
    return json_value::parse(text, keeps);
  } catch (const json_value::exception& error) {
    return std::unexpected(error.what());
  }
}

void reply_with_response(logger& log, http_response&& response, const reply_sink& reply) {
  received_response received = receive_response(log, std::move(response));
  if (received.reading_error) {
    ApiResponse failed = reading_failure_reply(log, *received.reading_error);
    failed.cookies = std::move(received.cookies);
    reply(std::move(failed));
    return;
  }
  // The scan served the body's log line only; its debug form is about as large as the body.
  received.scanned = {};
  const std::string& text = received.text;
  const std::expected<json_value, std::string> parsed = parse_login_members(text);
  const std::expected<LoginResponse, std::string> login =
      parsed ? read_login_response(*parsed)
             : std::expected<LoginResponse, std::string>(std::unexpected(parsed.error()));
  if (!login) {
    log.write("解析失败: " + login.error());
    ApiResponse failed;
    failed.error = "响应解析失败";
    failed.details = "解析错误: " + login.error() + ", 响应体: " + text;
    failed.cookies = std::move(received.cookies);
    reply(std::move(failed));
    return;
  }
  log.write("解析成功: " + debug_form(*login));
  ApiResponse answer;
  answer.success = true;
  answer.data = write_login_response(*login);
  answer.cookies = std::move(received.cookies);
  reply(std::move(answer));
}

}  // namespace

void login_api(const LoginRequest& request, command_context context, reply_sink reply) {
  logger& log = context.log;
  log.write("开始登录请求，参数: " + debug_form(request));

  http_request outgoing;
  outgoing.method = "POST";
  outgoing.url = std::string(context.business_server_url) + std::string(login_path);
  outgoing.headers.push_back({"Content-Type", "application/json"});
  append_fixed_headers(outgoing.headers);
  outgoing.body = write_login_request(request);

  send_request(context, std::move(outgoing), std::move(reply), reply_with_response);
}

}  // namespace velmora::network
