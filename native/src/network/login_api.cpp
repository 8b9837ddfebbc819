#include "network/login_api.hpp"

#include <utility>

namespace velmora::network {
namespace {

constexpr std::string_view login_path = "/user/login";

void reply_with_response(logger& log, const http_response& response, const reply_sink& reply) {
  log_response_head(log, response.head);
  std::optional<std::vector<std::string>> cookies = extract_cookies(log, response.head);
  if (response.reading_error) {
    ApiResponse failed = reading_failure_reply(log, *response.reading_error);
    failed.cookies = std::move(cookies);
    reply(std::move(failed));
    return;
  }
  const std::string text = body_text(response);
  const result<json_value> parsed = parse_json(text);
  log_body(log, text, parsed);
  result<LoginResponse> login =
      parsed ? read_login_response(*parsed) : result<LoginResponse>(failure{parsed.error()});
  if (!login) {
    log.write("解析失败: " + login.error());
    ApiResponse failed;
    failed.error = "响应解析失败";
    failed.details = "解析错误: " + login.error() + ", 响应体: " + text;
    failed.cookies = std::move(cookies);
    reply(std::move(failed));
    return;
  }
  log.write("解析成功: " + debug_form(*login));
  ApiResponse answer;
  answer.success = true;
  answer.data = write_login_response(*login);
  answer.cookies = std::move(cookies);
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
