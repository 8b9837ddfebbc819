#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "im/im_service.hpp"
#include "net/beast.hpp"
#include "net/http_session.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// What the business routes share: the database, the IM service for group notices and the
// server's own base URL (for image addresses).
struct business_context {
  stores& db;
  im_service& im;
  std::string base_url;
};

struct business_request {
  const http_request& http;
  std::vector<std::string> path;
  std::map<std::string, std::string> query;
  std::optional<std::string> user_id;  // set once the session cookie is checked
};

struct business_reply {
  json result;
  std::optional<std::string> set_cookie;
};

using route_result = result<business_reply>;

// Answers one business request (pure: request in, response out). Never throws.
handled_response handle_business_request(business_context& context, http_request& request);
http_response business_too_large();

// The JSON body of a request, or 400.
result<json> json_body(const business_request& request);
// The JSON body of a request when it is an object, or 400.
result<json> json_object_body(const business_request& request);
// The public record of a user: `id`, `nickname`, `portraitUri`.
json user_json(const business_context& context, const user_record& user);
std::string portrait_of(const business_context& context, std::string_view kind,
                        const std::string& id, const std::string& stored);

// Route groups, each in its own file.
std::optional<route_result> route_sign_in(business_context& context, business_request& request);
std::optional<route_result> route_directory(business_context& context, business_request& request);
std::optional<route_result> route_groups(business_context& context, business_request& request);

}  // namespace velmora::devstack
