/*
 * Answers business requests by trying a fixed chain of routes and wrapping the outcome in a JSON
 * envelope. Public images come first, then password sign-in, which is awaited, then the session
 * check, then the remaining route groups. A route returns nothing when the request is not its own,
 * which passes control to the next. Failures travel as values with a code, and `reply_of` turns
 * them into responses; exceptions are caught at the end and become code 500.
 */
#include "business/business_server.hpp"

#include "business/business_codes.hpp"
#include "business/images.hpp"
#include "common/clock.hpp"
#include "common/json_guard.hpp"
#include "net/http_util.hpp"
#include "security/secrets.hpp"
#include "security/session_cookie.hpp"

// g++ 12 reports the deallocation of Asio's coroutine frames as mismatched when one coroutine
// awaits another here; it is a false positive of that compiler version.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace velmora::devstack {
namespace {

http_response envelope(int code, json result, std::string_view message) {
  // Business outcomes travel with HTTP 200; only transport-level faults use other statuses.
  auto status = http::status::ok;
  // Codes not listed here keep HTTP 200, so a wrong password (1001), a missing session (5001) and
  // even forbidden (403) can be told apart only by the body.
  if (code == business_code::bad_request) status = http::status::bad_request;
  if (code == business_code::not_found) status = http::status::not_found;
  if (code == business_code::method_not_allowed) status = http::status::method_not_allowed;
  if (code == business_code::too_large) status = http::status::payload_too_large;
  if (code == business_code::internal) status = http::status::internal_server_error;
  return json_response(status,
                       json{{"code", code}, {"result", std::move(result)}, {"message", message}});
}

// Images are public: the page shows them with <img>, which sends no session cookie.
std::optional<http_response> route_images(business_context& context,
                                          const business_request& request) {
  const auto& path = request.path;
  if (request.http.method() != http::verb::get) return std::nullopt;
  if (path.size() == 3 && path[0] == "user" && path[1] == "qrcode" && path[2] == "image") {
    auto token = request.query.find("tempToken");
    // Sessions are looked up by the digest of the token, so the plain token from the query must be
    // hashed first.
    if (token == request.query.end() ||
        !context.db.sessions.find_qr(secret_digest(token->second))) {
      return make_response(http::status::not_found, "no such QR code", "text/plain");
    }
    auto svg = qr_code_svg(token->second);
    if (!svg) return make_response(http::status::internal_server_error, "QR failed", "text/plain");
    return make_response(http::status::ok, std::move(*svg), "image/svg+xml");
  }
  if (path.size() == 3 && path[0] == "avatar" && (path[1] == "user" || path[1] == "group") &&
      path[2].ends_with(".svg")) {
    // Cuts the four characters of ".svg", so "u1.svg" looks up the id "u1".
    auto id = path[2].substr(0, path[2].size() - 4);
    std::optional<std::string> name;
    if (path[1] == "user") {
      if (auto user = context.db.users.find(id)) name = user->nickname;
    } else if (auto group = context.db.groups.find(id)) {
      name = group->name;
    }
    if (!name) return make_response(http::status::not_found, "no such avatar", "text/plain");
    auto response = make_response(http::status::ok, avatar_svg(id, *name), "image/svg+xml");
    // A browser may reuse the picture for an hour, so a changed name can take that long to show.
    response.set(http::field::cache_control, "max-age=3600");
    return response;
  }
  return std::nullopt;
}

// Lists the paths that work without a session, whatever the method. Anything else needs one, so an
// unknown path without a session gets code 5001 and not 404. A new endpoint stays behind the
// session check unless it is added here.
bool is_public(const business_request& request) {
  const auto& path = request.path;
  if (path.size() == 2 && path[0] == "user") {
    return path[1] == "login" || path[1] == "email_login" || path[1] == "login_qr";
  }
  return path.size() == 3 && path[0] == "user" && path[1] == "qrcode" &&
         (path[2] == "generate" || path[2] == "check");
}

// Pairs the response with a short note of its code, such as "code=1001". A failure has a null
// `result`; a success may also set a cookie.
handled_response reply_of(route_result outcome) {
  if (!outcome) {
    return {envelope(outcome.error().code, nullptr, outcome.error().message),
            "code=" + std::to_string(outcome.error().code)};
  }
  auto response = envelope(business_code::ok, std::move(outcome->result), "success");
  if (outcome->set_cookie) response.set(http::field::set_cookie, *outcome->set_cookie);
  return {std::move(response), "code=200"};
}

}  // namespace

result<json> json_body(const business_request& request) {
  // The depth check must come before the parse, because a recursive parse or destructor of a
  // deeply nested body could exhaust the stack.
  if (is_too_deep(request.http.body())) {
    return fail(business_code::bad_request,
                "the body nests deeper than " + std::to_string(max_json_depth) + " levels");
  }
  // With exceptions turned off, malformed text gives a discarded value, which becomes a 400 here
  // and not a 500 in the catch block.
  auto body = json::parse(request.http.body(), nullptr, false);
  if (body.is_discarded()) return fail(business_code::bad_request, "the body must be JSON");
  return body;
}

// An error from `json_body` passes through unchanged; valid JSON that is an array, a string or
// null is refused here, so callers can look up keys directly.
result<json> json_object_body(const business_request& request) {
  auto body = json_body(request);
  if (body && !body->is_object()) {
    return fail(business_code::bad_request, "the body must be an object");
  }
  return body;
}

// A stored address wins. Otherwise the result points at the avatar route above: kind "user" and id
// "u1" give base_url + "/avatar/user/u1.svg". The id is encoded so that a slash in it cannot split
// the path.
std::string portrait_of(const business_context& context, std::string_view kind,
                        const std::string& id, const std::string& stored) {
  if (!stored.empty()) return stored;
  return context.base_url + "/avatar/" + std::string(kind) + "/" + percent_encode(id) + ".svg";
}

// Only these three fields of the record are copied out, so a field added to `user_record` stays
// private until it is named here.
json user_json(const business_context& context, const user_record& user) {
  return json{{"id", user.id},
              {"nickname", user.nickname},
              {"portraitUri", portrait_of(context, "user", user.id, user.portrait_uri)}};
}

http_response business_refusal(http::status status, std::string_view message) {
  // The envelope's code is the HTTP status here (400, 413).
  return envelope(static_cast<int>(status), nullptr, message);
}

asio::awaitable<handled_response> handle_business_request(business_context& context,
                                                          http_request& request,
                                                          std::string client) {
  try {
    // `routed` refers to the request and lives in this coroutine's frame, so both remain valid
    // while the password route is awaited.
    business_request routed{request, path_segments(request.target()),
                            query_parameters(request.target()), std::nullopt};
    if (auto image = route_images(context, routed))
      co_return handled_response{std::move(*image), {}};
    // Runs before the session check, as a user signing in has no session yet. The route only
    // returns an awaitable; its work is awaited here, and an exception from it still reaches the
    // catch below.
    if (auto sign_in = route_password_sign_in(context, routed, client)) {
      co_return reply_of(co_await std::move(*sign_in));
    }
    if (!is_public(routed)) {
      // Routes below find `user_id` set unless the path is public, where it stays empty even if a
      // cookie was sent.
      routed.user_id = signed_in_user(context.db, request);
      if (!routed.user_id) {
        co_return reply_of(fail(business_code::no_session, "invalid or expired session"));
      }
    }
    // The first group that claims the request answers it, so the order matters if two groups ever
    // match the same path.
    for (auto route : {route_sign_in, route_directory, route_groups}) {
      if (auto outcome = route(context, routed)) co_return reply_of(std::move(*outcome));
    }
    co_return reply_of(fail(business_code::not_found, "no such endpoint"));
  } catch (const std::exception& error) {
    co_return reply_of(
        fail(business_code::internal, std::string("internal error: ") + error.what()));
  }
}

}  // namespace velmora::devstack
