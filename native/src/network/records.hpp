#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network/json_reader.hpp"

namespace velmora::network {

using string_map = std::map<std::string, std::string>;

// The argument of `api_request`.
struct ApiRequest {
  std::string url;
  std::string method;
  string_map headers;
  std::optional<std::vector<std::string>> cookies;
  string_map params;
  json_value data;
};

// The reply of both commands; absent members are written as null.
struct ApiResponse {
  bool success = false;
  // Already written as JSON: a parsed body keeps its form, a login reply its member order.
  std::string data = "null";
  std::optional<string_map> headers;
  std::optional<std::vector<std::string>> cookies;
  std::optional<std::string> message;
  std::optional<std::string> error;
  std::optional<std::string> details;
};

// The argument of `login_api`.
struct LoginRequest {
  std::string region;
  std::string phone;
  std::string password;
};

struct LoginResult {
  std::string id;
  std::string token;
};

// The business server's login reply as the command reads it.
struct LoginResponse {
  std::int32_t code = 0;
  std::optional<LoginResult> result;
  std::optional<std::string> message;
};

// Thread: any. Each reader fails with the JSON reader's message ("missing field `url`", an
// invalid-type text) when the value does not fit the record; unknown members are ignored.
std::expected<ApiRequest, std::string> read_api_request(const json_value& value);
std::expected<LoginRequest, std::string> read_login_request(const json_value& value);
std::expected<LoginResponse, std::string> read_login_response(const json_value& value);

// All seven members in their fixed order. Takes the response so that `data`, which may be the
// whole body, becomes the reply without a second copy.
std::string write_api_response(ApiResponse response);
// Members in the order code, result (id, token), message.
std::string write_login_response(const LoginResponse& response);
// Members in the order region, phone, password.
std::string write_login_request(const LoginRequest& request);

}  // namespace velmora::network
