// Sign-in by phone, e-mail and QR code, and the phone-side QR endpoints.
#include "business/business_codes.hpp"
#include "business/business_server.hpp"
#include "common/arguments.hpp"
#include "common/clock.hpp"
#include "common/random.hpp"
#include "net/http_util.hpp"
#include "security/secrets.hpp"

namespace velmora::devstack {
namespace {

constexpr std::int64_t session_lifetime_ms = 7 * day_ms;
constexpr std::int64_t im_token_lifetime_ms = 30 * day_ms;
constexpr std::int64_t qr_lifetime_ms = 5 * minute_ms;

enum qr_status : int { waiting = 0, scanned = 1, confirmed = 2, expired = 3 };

// A new session cookie and IM token for the user: `result` `id` and `token`.
business_reply sign_in(business_context& context, const std::string& user_id) {
  auto now = now_ms();
  auto cookie = random_hex(32);
  auto token = random_hex(32);
  context.db.sessions.add_credential(credential_kind::session_cookie, secret_digest(cookie),
                                     user_id, now + session_lifetime_ms);
  context.db.sessions.add_credential(credential_kind::im_token, secret_digest(token), user_id,
                                     now + im_token_lifetime_ms);
  return business_reply{json{{"id", user_id}, {"token", token}},
                        "rong_auth_cookie=" + cookie + "; Path=/; Expires=" +
                            http_date(now + session_lifetime_ms) + "; HttpOnly"};
}

route_result check_password(business_context& context, const std::optional<user_record>& user,
                            const std::string& password) {
  if (!user) return fail(business_code::unknown_user, "unknown account");
  if (!verify_password(password, user->password_hash)) {
    return fail(business_code::wrong_password, "wrong password");
  }
  return sign_in(context, user->id);
}

// The region as digits only: "+86" and "86" name the same region.
std::string normalise_region(std::string region) {
  std::erase_if(region, [](char c) { return c == '+' || c == ' '; });
  return region;
}

route_result login_by_phone(business_context& context, const business_request& request) {
  auto body = json_object_body(request);
  if (!body) return std::unexpected(body.error());
  arguments args(*body);
  auto region = args.optional_text("region");
  auto phone = args.text("phone");
  auto password = args.text("password");
  if (!region || !phone || !password) {
    return fail(business_code::bad_request, "region, phone and password must be strings");
  }
  auto user = context.db.users.find_by_phone(normalise_region(region->value_or("86")), *phone);
  return check_password(context, user, *password);
}

route_result login_by_email(business_context& context, const business_request& request) {
  auto body = json_object_body(request);
  if (!body) return std::unexpected(body.error());
  arguments args(*body);
  auto email = args.text("email");
  auto password = args.text("password");
  if (!email || !password) {
    return fail(business_code::bad_request, "email and password must be strings");
  }
  return check_password(context, context.db.users.find_by_email(*email), *password);
}

result<std::string> temp_token_of(const business_request& request) {
  auto found = request.query.find("tempToken");
  if (found != request.query.end() && !found->second.empty()) return found->second;
  // The phone-side endpoints take it in a JSON body as well.
  auto body = json::parse(request.http.body(), nullptr, false);
  if (body.is_object() && body.contains("tempToken") && body["tempToken"].is_string()) {
    return body["tempToken"].get<std::string>();
  }
  return fail(business_code::bad_request, "tempToken is required");
}

// The stored code and its current status (expiry derived from its age).
result<std::pair<qr_record, int>> find_qr(business_context& context, const std::string& digest) {
  auto record = context.db.sessions.find_qr(digest);
  if (!record) return fail(business_code::not_found, "no such QR code");
  int status = record->status;
  if (!record->is_used && now_ms() - record->created_at >= qr_lifetime_ms) status = expired;
  return std::pair{*record, status};
}

route_result qr_generate(business_context& context) {
  auto token = random_hex(24);
  context.db.sessions.add_qr(secret_digest(token), now_ms());
  return business_reply{json{{"tempToken", token},
                             {"qrCodeUrl", context.base_url + "/user/qrcode/image?tempToken=" +
                                               percent_encode(token)}},
                        std::nullopt};
}

route_result qr_check(business_context& context, const business_request& request) {
  auto token = temp_token_of(request);
  if (!token) return std::unexpected(token.error());
  auto found = find_qr(context, secret_digest(*token));
  if (!found) return std::unexpected(found.error());
  return business_reply{json{{"status", found->second}}, std::nullopt};
}

// Phone side: a signed-in user scans (0 -> 1) and then confirms (1 -> 2) the code.
route_result qr_advance(business_context& context, const business_request& request, int to_status) {
  auto token = temp_token_of(request);
  if (!token) return std::unexpected(token.error());
  auto digest = secret_digest(*token);
  auto found = find_qr(context, digest);
  if (!found) return std::unexpected(found.error());
  auto [record, status] = *found;
  if (status == expired) return fail(business_code::bad_request, "the QR code has expired");
  if (to_status == scanned && status != waiting &&
      !(status == scanned && record.user_id == request.user_id)) {
    return fail(business_code::bad_request, "the QR code was scanned already");
  }
  if (to_status == confirmed && (status != scanned || record.user_id != request.user_id)) {
    return fail(business_code::bad_request, "scan the QR code first");
  }
  context.db.sessions.set_qr_status(digest, to_status, *request.user_id);
  return business_reply{json{{"status", to_status}}, std::nullopt};
}

route_result login_by_qr(business_context& context, const business_request& request) {
  auto token = temp_token_of(request);
  if (!token) return std::unexpected(token.error());
  auto digest = secret_digest(*token);
  auto found = find_qr(context, digest);
  if (!found) return std::unexpected(found.error());
  auto [record, status] = *found;
  if (record.is_used) return fail(business_code::bad_request, "the QR code was used already");
  if (status != confirmed || !record.user_id) {
    return fail(business_code::bad_request, "the QR code is not confirmed");
  }
  if (!context.db.sessions.use_qr(digest)) {
    return fail(business_code::bad_request, "the QR code was used already");
  }
  return sign_in(context, *record.user_id);
}

}  // namespace

std::optional<route_result> route_sign_in(business_context& context, business_request& request) {
  const auto& path = request.path;
  bool is_post = request.http.method() == http::verb::post;
  if (path.size() == 2 && path[0] == "user") {
    if (path[1] == "login" && is_post) return login_by_phone(context, request);
    if (path[1] == "email_login" && is_post) return login_by_email(context, request);
    if (path[1] == "login_qr" && is_post) return login_by_qr(context, request);
  }
  if (path.size() == 3 && path[0] == "user" && path[1] == "qrcode") {
    if (path[2] == "generate" && is_post) return qr_generate(context);
    if (path[2] == "check" && request.http.method() == http::verb::get) {
      return qr_check(context, request);
    }
    if (path[2] == "scan" && is_post) return qr_advance(context, request, scanned);
    if (path[2] == "confirm" && is_post) return qr_advance(context, request, confirmed);
  }
  return std::nullopt;
}

}  // namespace velmora::devstack
