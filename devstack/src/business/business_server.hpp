#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "business/sign_in_throttle.hpp"
#include "common/result.hpp"
#include "im/im_service.hpp"
#include "net/beast.hpp"
#include "net/http_session.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

using json = nlohmann::json;

// What the business routes share: the database, the IM service for group notices, the
// server's own base URL (for image addresses), the threads that hash passwords (so that a
// sign-in never stalls the I/O thread) and the failed sign-in counts.
struct business_context {
  stores& db;
  im_service& im;
  std::string base_url;
  asio::thread_pool& hashing;
  sign_in_throttle throttle;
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

// Answers one business request from `client` (the peer's address). Never throws.
asio::awaitable<handled_response> handle_business_request(business_context& context,
                                                          http_request& request,
                                                          std::string client);
// The envelope for a request refused before it reached a route (malformed framing, too large).
http_response business_refusal(http::status status, std::string_view message);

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
// Sign-in by phone or e-mail and password, which hashes off the I/O thread; nothing for other
// requests.
std::optional<asio::awaitable<route_result>> route_password_sign_in(business_context& context,
                                                                    business_request& request,
                                                                    const std::string& client);
std::optional<route_result> route_directory(business_context& context, business_request& request);
std::optional<route_result> route_groups(business_context& context, business_request& request);

}  // namespace velmora::devstack
