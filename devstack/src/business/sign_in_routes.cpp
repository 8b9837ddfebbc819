// Sign-in by phone, e-mail and QR code, and the phone-side QR endpoints.
#include "business/business_codes.hpp"
#include "business/business_server.hpp"
#include "common/arguments.hpp"
#include "common/clock.hpp"
#include "common/off_thread.hpp"
#include "common/random.hpp"
#include "net/http_util.hpp"
#include "security/secrets.hpp"
#include "security/session_cookie.hpp"

// g++ 12 reports the deallocation of Asio's coroutine frames as mismatched when one coroutine
// awaits another here; it is a false positive of that compiler version.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>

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
  context.db.sessions.add_sign_in(user_id, secret_digest(cookie), now + session_lifetime_ms,
                                  secret_digest(token), now + im_token_lifetime_ms);
  std::string set_cookie(session_cookie_name);
  set_cookie.append("=").append(cookie).append("; Path=/; Expires=");
  set_cookie.append(http_date(now + session_lifetime_ms)).append("; HttpOnly");
  return business_reply{json{{"id", user_id}, {"token", token}}, std::move(set_cookie)};
}

// The account a password sign-in names (nothing when unknown) and the password given.
struct password_attempt {
  std::optional<user_record> user;
  std::string password;
};

// The region as digits only: "+86" and "86" name the same region.
std::string normalise_region(std::string region) {
  std::erase_if(region, [](char c) { return c == '+' || c == ' '; });
  return region;
}

result<password_attempt> read_phone_attempt(business_context& context,
                                            const business_request& request) {
  auto body = json_object_body(request);
  if (!body) return std::unexpected(body.error());
  arguments args(*body);
  auto region = args.optional_text("region");
  auto phone = args.text("phone");
  auto password = args.text("password");
  if (!region || !phone || !password) {
    return fail(business_code::bad_request, "region, phone and password must be strings");
  }
  return password_attempt{
      context.db.users.find_by_phone(normalise_region(region->value_or("86")), *phone),
      std::move(*password)};
}

result<password_attempt> read_email_attempt(business_context& context,
                                            const business_request& request) {
  auto body = json_object_body(request);
  if (!body) return std::unexpected(body.error());
  arguments args(*body);
  auto email = args.text("email");
  auto password = args.text("password");
  if (!email || !password) {
    return fail(business_code::bad_request, "email and password must be strings");
  }
  return password_attempt{context.db.users.find_by_email(*email), std::move(*password)};
}

// Argon2 takes tens of milliseconds and much memory by design: it runs on the hashing threads,
// and the caller resumes on its own (I/O) thread as soon as its own hash is done.
asio::awaitable<bool> verify_off_thread(asio::thread_pool& hashing, std::string password,
                                        std::string stored_hash) {
  // Named, not a temporary in the co_await: g++ 12 destroys such temporaries twice.
  auto verify = [password = std::move(password), stored_hash = std::move(stored_hash)] {
    return verify_password(password, stored_hash);
  };
  co_return co_await run_off_thread(hashing, std::move(verify));
}

std::string throttled_message(std::int64_t wait_ms) {
  auto minutes = std::max<std::int64_t>(1, (wait_ms + minute_ms - 1) / minute_ms);
  return "登录失败次数过多，请 " + std::to_string(minutes) + " 分钟后再试";
}

asio::awaitable<route_result> sign_in_with_password(business_context& context,
                                                    result<password_attempt> attempt,
                                                    std::string client) {
  if (!attempt) co_return std::unexpected(attempt.error());
  auto account = attempt->user ? attempt->user->id : std::string();
  if (auto wait = context.throttle.wait_ms(account, client, now_ms())) {
    co_return fail(business_code::too_many_attempts, throttled_message(*wait));
  }
  if (!attempt->user) {
    context.throttle.record_failure({}, client, now_ms());
    co_return fail(business_code::unknown_user, "unknown account");
  }
  bool is_correct = false;
  {
    sign_in_throttle::running_check running(context.throttle, account, client);
    is_correct = co_await verify_off_thread(context.hashing, std::move(attempt->password),
                                            attempt->user->password_hash);
  }
  if (!is_correct) {
    context.throttle.record_failure(account, client, now_ms());
    co_return fail(business_code::wrong_password, "wrong password");
  }
  context.throttle.record_success(account);
  co_return sign_in(context, account);
}

result<std::string> temp_token_of(const business_request& request) {
  auto found = request.query.find("tempToken");
  if (found != request.query.end() && !found->second.empty()) return found->second;
  // The phone-side endpoints take it in a JSON body as well.
  if (auto body = json_object_body(request)) {
    if (auto token = arguments(*body).text("tempToken")) return *token;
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

// Ends the request's session: its cookie and the IM token issued with it stop working, and
// the IM sessions opened with that token are closed.
route_result sign_out(business_context& context, const business_request& request) {
  if (auto digest = session_cookie_digest(request.http)) {
    auto ended = context.db.sessions.end_sign_in(*digest);
    if (ended && ended->token_digest) context.im.end_sign_in(ended->user_id, *ended->token_digest);
  }
  std::string set_cookie(session_cookie_name);
  set_cookie.append("=; Path=/; Expires=").append(http_date(0)).append("; Max-Age=0; HttpOnly");
  return business_reply{nullptr, std::move(set_cookie)};
}

// A new IM token for the request's sign-in, in place of the one issued with it: a client
// whose token the IM service refuses gets another without asking for the password.
route_result renew_im_token(business_context& context, const business_request& request) {
  auto digest = session_cookie_digest(request.http);
  auto token = random_hex(32);
  if (!digest || !context.db.sessions.replace_token(*digest, secret_digest(token),
                                                    now_ms() + im_token_lifetime_ms)) {
    return fail(business_code::no_session, "invalid or expired session");
  }
  return business_reply{json{{"id", *request.user_id}, {"token", token}}, std::nullopt};
}

}  // namespace

std::optional<route_result> route_sign_in(business_context& context, business_request& request) {
  const auto& path = request.path;
  bool is_post = request.http.method() == http::verb::post;
  if (path.size() == 2 && path[0] == "user") {
    if (path[1] == "login_qr" && is_post) return login_by_qr(context, request);
    if (path[1] == "logout" && is_post) return sign_out(context, request);
    if (path[1] == "im_token" && is_post) return renew_im_token(context, request);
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

std::optional<asio::awaitable<route_result>> route_password_sign_in(business_context& context,
                                                                    business_request& request,
                                                                    const std::string& client) {
  const auto& path = request.path;
  if (request.http.method() != http::verb::post || path.size() != 2 || path[0] != "user") {
    return std::nullopt;
  }
  if (path[1] == "login") {
    return sign_in_with_password(context, read_phone_attempt(context, request), client);
  }
  if (path[1] == "email_login") {
    return sign_in_with_password(context, read_email_attempt(context, request), client);
  }
  return std::nullopt;
}

}  // namespace velmora::devstack
