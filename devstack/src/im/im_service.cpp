/*
 * Checks an operation's name and arguments, then calls the message or conversation operation that
 * does the work. Calls enter through `run`, which turns exceptions into error results, while
 * `dispatch` reads the arguments and returns at the first bad one. Counts from clients are forced
 * into a range here, so the operations behind can rely on them. The hub, the delivery queue and
 * both operation groups are shared by all connections using this service.
 */
#include "im/im_service.hpp"

#include <algorithm>
#include <array>
#include <velmora/common/text.hpp>

#include "common/arguments.hpp"
#include "common/clock.hpp"
#include "im/im_errors.hpp"
#include "security/secrets.hpp"

namespace velmora::devstack {
namespace {

// `dispatch` checks this list before reading arguments, so a misspelt name gets 404 and not a
// complaint about arguments. A name added here also needs its own branch: whatever no branch takes
// ends up as `setDoNotDisturb`.
constexpr std::array<std::string_view, 12> known_ops{
    "sync",           "getConversationList", "sendMessage",
    "recallMessage",  "getHistory",          "searchMessages",
    "deleteMessages", "getConversation",     "clearUnread",
    "setTop",         "setDoNotDisturb",     "removeConversation"};

// The error text in `searchMessages` repeats this limit and must change with it.
constexpr std::size_t max_keyword_characters = 100;

std::int64_t clamp_count(std::optional<std::int64_t> asked, std::int64_t fallback,
                         std::int64_t maximum) {
  // Out-of-range values are adjusted, not refused. With fallback 20 and maximum 100, a missing
  // count gives 20, 0 gives 1 and 5000 gives 100.
  return std::clamp<std::int64_t>(asked.value_or(fallback), 1, maximum);
}

// Unwraps a result inside dispatch or returns its failure.
#define VELMORA_TRY(name, expression) \
  auto name = (expression);           \
  if (!name) return std::unexpected(std::move(name).error())

}  // namespace

im_service::im_service(stores& db, std::string app_key, outgoing_caps caps)
    : db_(db), app_key_(std::move(app_key)), hub_(caps) {}

result<im_service::signed_in_token> im_service::authenticate(std::string_view app_key,
                                                             std::string_view token) {
  // The key is compared first, so a client with the wrong key causes no database lookup and learns
  // nothing about its token.
  if (app_key != app_key_) return fail(im_error::wrong_app_key, "wrong application key");
  // Credentials are looked up by digest, and the same digest is returned so the session can later
  // be found without keeping the token itself.
  auto digest = secret_digest(token);
  auto user = db_.sessions.credential_user(credential_kind::im_token, digest, now_ms());
  if (!user) return fail(im_error::invalid_token, "invalid or expired token");
  return signed_in_token{*user, std::move(digest)};
}

void im_service::end_sign_in(const std::string& user_id, const std::string& token_digest) {
  hub_.close_sign_in(user_id, token_digest);
}

std::int64_t im_service::current_seq(const std::string& user_id) {
  auto seq = out_.current_seq(user_id);
  // The client syncs from about here after its next reconnect: counting starts at this mark.
  db_.events.mark_current(user_id, seq);
  return seq;
}

result<json> im_service::run(const std::string& user_id, std::string_view op, const json& args) {
  try {
    return dispatch(user_id, op, args);
  } catch (const std::exception& error) {
    // The operation's transaction object has gone out of scope by now. Frames still queued belong
    // to work that did not finish, and without this the next successful operation would flush
    // them.
    out_.discard();
    return fail(im_error::internal, std::string("internal error: ") + error.what());
  }
}

result<json> im_service::dispatch(const std::string& user_id, std::string_view op,
                                  const json& object) {
  if (std::find(known_ops.begin(), known_ops.end(), op) == known_ops.end()) {
    return fail(im_error::unknown_op, "unknown op");
  }
  arguments args(object);
  if (op == "sync") {
    VELMORA_TRY(since, args.integer("since"));
    VELMORA_TRY(limit, args.optional_integer("limit"));
    // A negative `since` is read as 0, the start of the log. A missing one is an error, while
    // `limit` may be left out and then gives 200.
    return conversations_.sync(user_id, std::max<std::int64_t>(*since, 0),
                               clamp_count(*limit, 200, 200));
  }
  if (op == "getConversationList") {
    VELMORA_TRY(count, args.optional_integer("count"));
    VELMORA_TRY(before, args.optional_integer("before"));
    return conversations_.list(user_id, clamp_count(*count, 100, 500), *before);
  }
  if (op == "sendMessage") {
    VELMORA_TRY(target, args.target());
    VELMORA_TRY(message_type, args.text("messageType"));
    VELMORA_TRY(content, args.object("content"));
    VELMORA_TRY(client_id, args.text("clientId"));
    VELMORA_TRY(is_persisted, args.optional_boolean("isPersisted"));
    VELMORA_TRY(is_counted, args.optional_boolean("isCounted"));
    if (client_id->empty() || client_id->size() > 128) {
      return fail(im_error::malformed, "argument clientId must be 1 to 128 characters");
    }
    // `is_persisted` and `is_counted` hold an optional inside a result, hence `->value_or`:
    // leaving them out means a stored message that counts as unread.
    return messages_.send(
        user_id,
        outgoing_message{target->first, target->second, *message_type, **content, *client_id,
                         is_persisted->value_or(true), is_counted->value_or(true)});
  }
  if (op == "recallMessage") {
    VELMORA_TRY(uid, args.text("messageUId"));
    return messages_.recall(user_id, *uid);
  }
  if (op == "getHistory") {
    VELMORA_TRY(target, args.target());
    VELMORA_TRY(before, args.optional_integer("before"));
    VELMORA_TRY(count, args.optional_integer("count"));
    return messages_.history(user_id, target->first, target->second, *before,
                             clamp_count(*count, 20, 100));
  }
  if (op == "searchMessages") {
    VELMORA_TRY(keyword, args.text("keyword"));
    VELMORA_TRY(conversation, args.optional_target());
    VELMORA_TRY(before, args.optional_integer("before"));
    VELMORA_TRY(count, args.optional_integer("count"));
    // The length is checked after trimming, so a keyword made up of blanks is refused as empty,
    // and the search receives the trimmed text.
    auto trimmed = std::string(common::trim(*keyword));
    auto length = character_count(trimmed);
    if (length == 0 || length > max_keyword_characters || trimmed.find('\0') != std::string::npos) {
      return fail(im_error::malformed,
                  "argument keyword must be 1 to 100 characters (after trimming), without NUL");
    }
    return messages_.search(user_id, trimmed, *conversation, *before, clamp_count(*count, 20, 100));
  }
  if (op == "deleteMessages") {
    VELMORA_TRY(target, args.target());
    // The list is capped at 500 ids, which bounds the work of one delete transaction.
    VELMORA_TRY(uids, args.text_list("messageUIds", 500));
    return messages_.remove(user_id, target->first, target->second, *uids);
  }
  // The remaining operations name one conversation.
  VELMORA_TRY(target, args.target());
  auto [type, target_id] = *target;
  if (op == "getConversation") return conversations_.get(user_id, type, target_id);
  if (op == "clearUnread") {
    VELMORA_TRY(up_to, args.optional_integer("upTo"));
    return conversations_.clear_unread(user_id, type, target_id, *up_to);
  }
  if (op == "removeConversation") return conversations_.remove(user_id, type, target_id);
  if (op == "setTop") {
    VELMORA_TRY(is_top, args.boolean("isTop"));
    return conversations_.set_top(user_id, type, target_id, *is_top);
  }
  // Only `setDoNotDisturb` gets this far: `known_ops` stopped unknown names and the branches above
  // returned for the others.
  VELMORA_TRY(is_dnd, args.boolean("isDoNotDisturb"));
  return conversations_.set_do_not_disturb(user_id, type, target_id, *is_dnd);
}

}  // namespace velmora::devstack
