#include "network/records.hpp"

#include <limits>
#include <string_view>
#include <utility>

namespace velmora::network {
namespace {

// Reads the members of one JSON object the way the page's records are declared: required
// members must be there, optional ones may be absent or null.
class object_reader {
 public:
  explicit object_reader(const json_value& object) : object_(object) {}

  const json_value* find(std::string_view name) const {
    const auto found = object_.find(name);
    return found == object_.end() ? nullptr : &*found;
  }

  std::expected<const json_value*, std::string> required(std::string_view name) const {
    if (const json_value* member = find(name)) return member;
    return missing_field(name);
  }

 private:
  const json_value& object_;
};

std::expected<std::string, std::string> read_string(const json_value& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

std::expected<std::string, std::string> read_string_member(const object_reader& object,
                                                           std::string_view name) {
  auto member = object.required(name);
  if (!member) return std::unexpected(member.error());
  return read_string(**member);
}

std::expected<std::optional<std::string>, std::string> read_optional_string(
    const object_reader& object, std::string_view name) {
  const json_value* member = object.find(name);
  if (member == nullptr || member->is_null()) return std::optional<std::string>();
  auto text = read_string(*member);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::expected<string_map, std::string> read_string_map_member(const object_reader& object,
                                                              std::string_view name) {
  auto member = object.required(name);
  if (!member) return std::unexpected(member.error());
  if (!(*member)->is_object()) return invalid_type(**member, "a map");
  string_map entries;
  for (const auto& [key, value] : (*member)->items()) {
    auto text = read_string(value);
    if (!text) return std::unexpected(text.error());
    entries.insert_or_assign(key, std::move(*text));
  }
  return entries;
}

std::expected<std::optional<std::vector<std::string>>, std::string> read_optional_string_list(
    const object_reader& object, std::string_view name) {
  using list = std::optional<std::vector<std::string>>;
  const json_value* member = object.find(name);
  if (member == nullptr || member->is_null()) return list();
  if (!member->is_array()) return invalid_type(*member, "a sequence");
  std::vector<std::string> strings;
  strings.reserve(member->size());
  for (const json_value& item : *member) {
    auto text = read_string(item);
    if (!text) return std::unexpected(text.error());
    strings.push_back(std::move(*text));
  }
  return list(std::move(strings));
}

std::expected<std::int32_t, std::string> read_i32_member(const object_reader& object,
                                                         std::string_view name) {
  auto member = object.required(name);
  if (!member) return std::unexpected(member.error());
  const json_value& value = **member;
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::unexpected("invalid value: integer `" + value.dump() + "`, expected i32");
    }
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected("invalid value: integer `" + value.dump() + "`, expected i32");
    }
    return static_cast<std::int32_t>(number);
  }
  return invalid_type(value, "i32");
}

std::expected<LoginResult, std::string> read_login_result(const json_value& value) {
  if (!value.is_object()) return invalid_type(value, "struct LoginResult");
  const object_reader object(value);
  auto id = read_string_member(object, "id");
  if (!id) return std::unexpected(id.error());
  auto token = read_string_member(object, "token");
  if (!token) return std::unexpected(token.error());
  return LoginResult{std::move(*id), std::move(*token)};
}

std::string nullable(const std::optional<std::string>& text) {
  return text ? json_quoted(*text) : std::string("null");
}

}  // namespace

std::expected<ApiRequest, std::string> read_api_request(const json_value& value) {
  if (!value.is_object()) return invalid_type(value, "struct ApiRequest");
  const object_reader object(value);
  ApiRequest request;
  auto url = read_string_member(object, "url");
  if (!url) return std::unexpected(url.error());
  auto method = read_string_member(object, "method");
  if (!method) return std::unexpected(method.error());
  auto headers = read_string_map_member(object, "headers");
  if (!headers) return std::unexpected(headers.error());
  auto cookies = read_optional_string_list(object, "cookies");
  if (!cookies) return std::unexpected(cookies.error());
  auto params = read_string_map_member(object, "params");
  if (!params) return std::unexpected(params.error());
  auto data = object.required("data");
  if (!data) return std::unexpected(data.error());
  return ApiRequest{std::move(*url),     std::move(*method), std::move(*headers),
                    std::move(*cookies), std::move(*params), **data};
}

std::expected<LoginRequest, std::string> read_login_request(const json_value& value) {
  if (!value.is_object()) return invalid_type(value, "struct LoginRequest");
  const object_reader object(value);
  auto region = read_string_member(object, "region");
  if (!region) return std::unexpected(region.error());
  auto phone = read_string_member(object, "phone");
  if (!phone) return std::unexpected(phone.error());
  auto password = read_string_member(object, "password");
  if (!password) return std::unexpected(password.error());
  return LoginRequest{std::move(*region), std::move(*phone), std::move(*password)};
}

std::expected<LoginResponse, std::string> read_login_response(const json_value& value) {
  if (!value.is_object()) return invalid_type(value, "struct LoginResponse");
  const object_reader object(value);
  auto code = read_i32_member(object, "code");
  if (!code) return std::unexpected(code.error());
  LoginResponse response{*code, std::nullopt, std::nullopt};
  if (const json_value* login = object.find("result"); login != nullptr && !login->is_null()) {
    auto login_result = read_login_result(*login);
    if (!login_result) return std::unexpected(login_result.error());
    response.result = std::move(*login_result);
  }
  auto message = read_optional_string(object, "message");
  if (!message) return std::unexpected(message.error());
  response.message = std::move(*message);
  return response;
}

std::string write_api_response(ApiResponse response) {
  // Written by hand around `data`, which arrives as JSON text already.
  std::string reply = std::move(response.data);
  reply.insert(0,
               response.success ? "{\"success\":true,\"data\":" : "{\"success\":false,\"data\":");
  reply += ",\"headers\":" +
           (response.headers ? to_json_text(json_value(*response.headers)) : std::string("null"));
  reply += ",\"cookies\":" +
           (response.cookies ? to_json_text(json_value(*response.cookies)) : std::string("null"));
  reply += ",\"message\":" + nullable(response.message);
  reply += ",\"error\":" + nullable(response.error);
  reply += ",\"details\":" + nullable(response.details);
  return reply + "}";
}

std::string write_login_response(const LoginResponse& response) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["code"] = response.code;
  if (response.result) {
    value["result"] = nlohmann::ordered_json::object();
    value["result"]["id"] = response.result->id;
    value["result"]["token"] = response.result->token;
  } else {
    value["result"] = nullptr;
  }
  value["message"] = response.message ? nlohmann::ordered_json(*response.message) : nullptr;
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string write_login_request(const LoginRequest& request) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["region"] = request.region;
  value["phone"] = request.phone;
  value["password"] = request.password;
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velmora::network
