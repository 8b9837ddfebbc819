/*
 * Turns one accepted socket into an IM session: it reads the HTTP upgrade, then answers each
 * request frame with a frame carrying the same `id`. `on_frame` screens the raw text, parses it
 * and passes the operation to `run`, which handles `ping` and `connect` itself and leaves the rest
 * to the service. `user_id_` is the only sign-in state: it is empty until `connect` succeeds and
 * decides what `run` permits and whether the hub must be told when the connection ends.
 */
#include "im/im_connection.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>

#include "common/clock.hpp"
#include "common/json_guard.hpp"
#include "im/im_errors.hpp"
#include "net/http_util.hpp"

namespace velmora::devstack {
namespace {

// Success puts the value under `result`, failure puts code and message under `error`, so a client
// can branch on `ok` alone. Invalid UTF-8 is replaced, since a strict dump would throw here.
std::string answer_frame(const json& id, const result<json>& outcome) {
  json frame{{"id", id}};
  if (outcome) {
    frame["ok"] = true;
    frame["result"] = *outcome;
  } else {
    frame["ok"] = false;
    frame["error"] = json{{"code", outcome.error().code}, {"message", outcome.error().message}};
  }
  return frame.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The protocol state of one connection: who is signed in on it.
class im_connection {
 public:
  im_connection(std::shared_ptr<websocket_session> ws, im_service& service, request_log& log)
      : ws_(std::move(ws)), service_(service), log_(log) {}
  im_connection(const im_connection&) = delete;
  im_connection& operator=(const im_connection&) = delete;
  ~im_connection() {
    // Only a signed-in connection was added to the hub. The raw pointer picks out this session
    // among others the same user may have open.
    if (user_id_) service_.hub().remove(*user_id_, ws_.get());
  }

  void on_frame(std::string_view text) {
    // A cut emoji arrives as a lone surrogate escape, which the parser refuses; that request
    // gets an error answer rather than costing the whole session.
    std::string repaired;
    if (text.find("\\u") != std::string_view::npos) {
      repaired = text;
      if (replace_lone_surrogates(repaired)) {
        refuse(repaired, "a string holds a lone UTF-16 surrogate (a cut character)");
        return;
      }
    }
    // Depth is measured on the raw text, before a tree of that depth is built.
    if (is_too_deep(text)) {
      refuse(text, "the frame nests deeper than " + std::to_string(max_json_depth) + " levels");
      return;
    }
    auto frame = json::parse(text, nullptr, false);
    if (frame.is_discarded() || !frame.is_object()) {
      // Text that isn't a JSON object ends the session, unlike the two refusals above, which leave
      // it open for further requests.
      ws_->close(websocket::close_code::bad_payload, "frames must be JSON objects");
      return;
    }
    auto id = frame.find("id");
    // The operation isn't run either: a frame without a numeric `id` has no effect at all.
    if (id == frame.end() || !id->is_number()) return;  // nothing to answer to
    auto op = frame.find("op");
    auto args = frame.find("args");
    if (op == frame.end() || !op->is_string() ||
        (args != frame.end() && !args->is_object() && !args->is_null())) {
      ws_->send(
          answer_frame(*id, fail(im_error::malformed, "op must be a string and args an object")));
      return;
    }
    static const json no_args = json::object();
    // Missing and null `args` both become an empty object, so `ping` needs none and other
    // operations report their own missing arguments. The object is static because `arguments` is a
    // reference.
    const json& arguments = (args == frame.end() || args->is_null()) ? no_args : *args;
    auto start = std::chrono::steady_clock::now();
    auto name = op->get<std::string>();
    auto outcome = run(name, arguments);
    ws_->send(answer_frame(*id, outcome));
    log_line(name, outcome, start);
    // The answer is sent before the close so that the client can read the reason. The error code
    // doubles as the close code: 4001 and 4002 lie in the range WebSocket leaves to applications.
    // Other failures, such as a malformed `connect`, keep the session open for another try.
    if (!outcome && (outcome.error().code == im_error::wrong_app_key ||
                     outcome.error().code == im_error::invalid_token)) {
      ws_->close(static_cast<websocket::close_code>(outcome.error().code), outcome.error().message);
    }
  }

 private:
  // Answers a request that is refused without being parsed in full (400), when its `id` can
  // be read from its top level.
  void refuse(std::string_view text, const std::string& reason) {
    auto top = shallow_members(text);
    auto id = top.find("id");
    if (id != top.end() && id->is_number()) {
      ws_->send(answer_frame(*id, fail(im_error::malformed, reason)));
    }
    // Logged even when no `id` was found and the client therefore gets no answer.
    log_.write("im", "user=" + user_id_.value_or("-") + " refused frame: " + reason);
  }

  result<json> run(const std::string& op, const json& args) {
    // `ping` is answered before sign-in too; anything else except `connect` gets 4003 until
    // `user_id_` is set.
    if (op == "ping") return json{{"time", now_ms()}};
    if (op == "connect") return connect(args);
    if (!user_id_) return fail(im_error::not_connected, "connect first");
    return service_.run(*user_id_, op, args);
  }

  result<json> connect(const json& args) {
    // One sign-in per connection: a second one would overwrite `user_id_`, and the destructor
    // could then no longer remove the first user's hub entry.
    if (user_id_) return fail(im_error::malformed, "already connected");
    auto app_key = args.find("appKey");
    auto token = args.find("token");
    if (app_key == args.end() || !app_key->is_string() || token == args.end() ||
        !token->is_string()) {
      return fail(im_error::malformed, "appKey and token must be strings");
    }
    auto user = service_.authenticate(app_key->get<std::string>(), token->get<std::string>());
    if (!user) return std::unexpected(user.error());
    user_id_ = user->user_id;
    // The digest is stored with the session because `end_sign_in` closes sessions by user and
    // digest.
    service_.hub().add(*user_id_, user->token_digest, ws_);
    return json{{"userId", *user_id_}, {"seq", service_.current_seq(*user_id_)}};
  }

  void log_line(const std::string& op, const result<json>& outcome,
                std::chrono::steady_clock::time_point start) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    std::array<char, 32> took{};
    // Microseconds are divided by 1000 to keep a decimal: 1234 is logged as 1.2ms.
    std::snprintf(took.data(), took.size(), "%.1fms", static_cast<double>(micros) / 1000.0);
    // `op` is text chosen by the client, so at most 64 bytes of it enter the log. A successful
    // `connect` is already logged under its user, as `user_id_` is set by then.
    std::string line = "user=" + user_id_.value_or("-") + " op=" + op.substr(0, 64) + " -> " +
                       (outcome ? std::string("ok") : std::to_string(outcome.error().code)) + " " +
                       took.data();
    log_.write("im", line);
  }

  std::shared_ptr<websocket_session> ws_;
  im_service& service_;
  request_log& log_;
  std::optional<std::string> user_id_;
};

}  // namespace

asio::awaitable<void> run_im_connection(tcp::socket socket, im_service& service, request_log& log,
                                        websocket_limits limits) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  // An upgrade request has no body, so a request that declares one fails the read and the
  // connection is dropped without an answer.
  parser.body_limit(0);
  parser.header_limit(16 * 1024);
  // This one deadline covers reading the request and, for a plain HTTP client, writing the 426 as
  // well.
  stream.expires_after(std::chrono::seconds(30));
  auto [read_error, bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
  if (read_error) co_return;
  auto upgrade = parser.release();
  if (!websocket::is_upgrade(upgrade)) {
    auto response = json_response(http::status::upgrade_required,
                                  json{{"message", "this port speaks WebSocket only"}});
    response.prepare_payload();
    co_await http::async_write(stream, response, use_tuple);
    co_return;
  }
  auto ws = std::make_shared<websocket_session>(stream.release_socket(), limits);
  im_connection connection(ws, service, log);
  // The callback refers to `connection`, which lives in this coroutine's frame. Awaiting `run`
  // keeps it alive for as long as frames can arrive.
  co_await ws->run(std::move(upgrade), [&](std::string_view text) { connection.on_frame(text); });
}

}  // namespace velmora::devstack
