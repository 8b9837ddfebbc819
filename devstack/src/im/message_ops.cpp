/*
 * Sends, recalls, deletes and reads messages on behalf of one user. Changes follow one pattern:
 * check access, open a transaction, write the rows and record the events, commit, then flush the
 * pushes, so that clients hear only of stored changes. Client messages and service notices meet in
 * `deliver`, and new and recalled messages both reach their recipients through `record_for`. Reads
 * fetch one row more than asked to learn whether another page exists.
 */
#include "im/message_ops.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/clock.hpp"
#include "common/random.hpp"
#include "im/conversation_view.hpp"
#include "im/im_errors.hpp"

namespace velmora::devstack {
namespace {

// The ranges are spelled out so that only ASCII passes, whatever the locale; spaces, dots and
// accented letters are refused.
bool is_valid_type_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '-';
  });
}

// Reads `mentionedInfo` (type 1: everyone; `userIdList`) so unread mentions can be counted.
void read_mentions(const json& content, message_record& message) {
  // Malformed mention data is ignored, not refused: the message is still sent, just without
  // mentions.
  auto info = content.find("mentionedInfo");
  if (info == content.end() || !info->is_object()) return;
  auto type = info->find("type");
  // Read as a double, so both 1 and 1.0 mean everyone.
  message.mentions_all = type != info->end() && type->is_number() && type->get<double>() == 1;
  auto ids = info->find("userIdList");
  if (ids == info->end() || !ids->is_array()) return;
  // Ids "u1" and "u2" give ",u1,u2,". With a comma on both sides of each id, a lookup for ",u1,"
  // cannot match "u12".
  std::string joined = ",";
  for (const auto& id : *ids) {
    if (id.is_string()) joined += id.get<std::string>() + ",";
  }
  // A list without any string leaves just the first comma, which counts as no mentions.
  if (joined.size() > 1) message.mentioned_ids = joined;
}

}  // namespace

bool is_system_only_type(std::string_view message_type) { return message_type.starts_with("ST:"); }

std::int64_t message_ops::next_sent_time() {
  // Times strictly increase with message ids, also across restarts and clock steps back.
  if (last_sent_time_ < 0) last_sent_time_ = db_.messages.newest_sent_time();
  // If the last time was 1000 and the clock shows 990, the result is 1001. Two messages within one
  // millisecond also get different times.
  last_sent_time_ = std::max(now_ms(), last_sent_time_ + 1);
  return last_sent_time_;
}

result<json> message_ops::send(const std::string& sender, const outgoing_message& outgoing) {
  if (is_system_only_type(outgoing.message_type)) {
    return fail(im_error::system_only_type,
                "message types starting with ST: are sent by the "
                "service only");
  }
  // `check_target` tells 4040 from 4030, but the sender gets 4030 for both, with the original
  // message text.
  if (auto allowed = check_target(db_, sender, outgoing.type, outgoing.target_id); !allowed) {
    // Posting to an unknown peer is refused like any other peer one may not write to.
    return fail(im_error::not_allowed, allowed.error().message);
  }
  return deliver(sender, outgoing, {});
}

// Goes straight to `deliver`, so the `ST:` ban and the membership check in `send` don't apply to
// notices. A refusal becomes an exception because the caller gets no result to inspect.
void message_ops::send_notice(const std::string& operator_id, const outgoing_message& notice,
                              const std::vector<std::string>& also_notify) {
  auto system_notice = notice;
  system_notice.is_system = true;
  try {
    if (auto sent = deliver(operator_id, system_notice, also_notify); !sent) {
      // Thrown inside the `try` on purpose: the handler below discards the queue for this case too
      // before passing the exception on.
      throw std::logic_error("group notice refused: " + sent.error().message);
    }
  } catch (...) {
    // The business request fails; nothing of the rolled-back notice may be pushed.
    out_.discard();
    throw;
  }
}

result<json> message_ops::deliver(const std::string& sender, const outgoing_message& outgoing,
                                  const std::vector<std::string>& also_notify) {
  if (!is_valid_type_name(outgoing.message_type)) {
    return fail(im_error::malformed, "messageType must be 1 to 64 letters, digits or :_-");
  }
  if (!outgoing.content.is_object()) return fail(im_error::malformed, "content must be an object");
  // The limit applies to the serialised UTF-8 bytes, and this same text is what gets stored.
  auto content_text = outgoing.content.dump(-1, ' ', false, json::error_handler_t::replace);
  if (content_text.size() > max_content_bytes) {
    return fail(im_error::content_too_large, "content is over 64 KiB");
  }
  if (outgoing.client_id) {
    // A client that missed the answer can repeat its request: it gets the stored message back as a
    // success, and nothing is stored or pushed twice. The new content is not compared with the
    // old.
    if (auto earlier = db_.messages.find_by_client_id(sender, *outgoing.client_id)) {
      return json{{"message", message_json(*earlier, sender)}};
    }
  }

  message_record message;
  message.uid = random_base32(20);
  message.type = outgoing.type;
  message.conversation_key = conversation_key_of(outgoing.type, sender, outgoing.target_id);
  message.sender_id = sender;
  message.target_id = outgoing.target_id;
  message.message_type = outgoing.message_type;
  message.content = std::move(content_text);
  // Taken after the checks above, so refused and repeated requests use up no time value.
  message.sent_time = next_sent_time();
  message.client_id = outgoing.client_id;
  message.is_counted = outgoing.is_counted;
  message.is_system = outgoing.is_system;
  read_mentions(outgoing.content, message);

  auto recipients = conversation_members(db_, sender, outgoing.type, outgoing.target_id);
  for (const auto& extra : also_notify) {
    // Someone who is both a member and in `also_notify` must receive the event once.
    if (std::find(recipients.begin(), recipients.end(), extra) == recipients.end()) {
      recipients.push_back(extra);
    }
  }

  // An unkept message touches no table: no history, search entry or listed conversation. Nor is
  // its client id stored, so sending it again pushes it again.
  if (!outgoing.is_persisted) {
    for (const auto& user : recipients) {
      out_.push_transient(
          user, json{{"type", "message"}, {"message", message_json(message, user, false)}});
    }
    return json{{"message", message_json(message, sender, false)}};
  }

  transaction tx(db_.db);
  // The insert comes first because the search entry needs `message.id`, which nothing before this
  // sets.
  db_.messages.insert(message);
  db_.search.add(message.id);
  for (const auto& user : recipients) {
    // The target depends on whose list it is: when A writes to B, A's list gains B and B's list
    // gains A.
    db_.conversations.ensure_listed(user, message.type, target_for(message, user),
                                    message.sent_time);
  }
  // Events are written in the same transaction as the message, so neither can exist without the
  // other. The flush has to wait for the commit.
  record_for(recipients, sender, message, "message");
  tx.commit();
  out_.flush();
  return json{{"message", message_json(message, sender)}};
}

void message_ops::record_for(const std::vector<std::string>& recipients, const std::string& sender,
                             const message_record& message, std::string_view event_type) {
  auto event_text = [&](const std::string& viewer) {
    return json{{"type", event_type}, {"message", message_json(message, viewer)}}.dump(
        -1, ' ', false, json::error_handler_t::replace);
  };
  // In a private chat each side sees the other as target, so every recipient needs a text of their
  // own.
  if (message.type != conversation_type::group) {
    for (const auto& user : recipients) out_.record_text(user, event_text(user));
    return;
  }
  // Group members see the event alike but for the sender: written once for all of them.
  // Users outside the group (a kicked member hearing of the kick) get their own copy.
  auto members = db_.groups.member_ids(message.target_id);
  auto sender_text = event_text(sender);
  // Any member but the sender can stand for the rest, since their views are alike. If there is
  // none, the sender's text fills the argument.
  auto other = std::find_if(members.begin(), members.end(),
                            [&](const std::string& member) { return member != sender; });
  auto received_text = other == members.end() ? sender_text : event_text(*other);
  out_.record_group(message.target_id, members, sender, received_text, sender_text);
  for (const auto& user : recipients) {
    // With members a and b and recipients a, b and k, the group event covers a and b, and k gets a
    // personal one.
    if (std::find(members.begin(), members.end(), user) == members.end()) {
      out_.record_text(user, event_text(user));
    }
  }
}

result<json> message_ops::recall(const std::string& user_id, const std::string& message_uid) {
  auto message = db_.messages.find_by_uid(message_uid);
  if (!message) return fail(im_error::not_found, "no such message");
  if (message->sender_id != user_id) return fail(im_error::not_allowed, "not the sender");
  // Recalling twice succeeds without a new event, even after the period has ended, because this
  // comes before the time check.
  if (message->is_recalled) return json{{"message", message_json(*message, user_id)}};
  auto target = target_for(*message, user_id);
  // Having sent the message is not enough: a sender who has since left the group is refused.
  if (auto allowed = check_target(db_, user_id, message->type, target); !allowed) {
    return std::unexpected(allowed.error());
  }
  auto now = now_ms();
  // A recall exactly at the limit still passes.
  if (now - message->sent_time > recall_period_ms) {
    return fail(im_error::recall_period_over, "the recall period is over");
  }
  // The replacement keeps only the type and the recall time, so the original content reaches
  // neither the event nor the answer. The local record is changed as well because both are built
  // from it.
  message->content =
      json{{"originalMessageType", message->message_type}, {"recallTime", now}}.dump();
  message->is_recalled = true;

  transaction tx(db_.db);
  db_.messages.mark_recalled(message->id, message->content);
  // Otherwise a search for the old words would still find the recalled message.
  db_.search.remove(message->id);
  record_for(conversation_members(db_, user_id, message->type, target), user_id, *message,
             "recall");
  tx.commit();
  out_.flush();
  return json{{"message", message_json(*message, user_id)}};
}

result<json> message_ops::remove(const std::string& user_id, conversation_type type,
                                 const std::string& target_id,
                                 const std::vector<std::string>& uids) {
  // The answer would tell an outsider which ids belong to the conversation.
  if (auto allowed = check_target(db_, user_id, type, target_id); !allowed) {
    return std::unexpected(allowed.error());
  }
  auto key = conversation_key_of(type, user_id, target_id);
  transaction tx(db_.db);
  auto deleted = db_.messages.delete_for(type, key, user_id, uids);
  // `deleted` holds what the store reports as removed. If that is nothing, no event is written,
  // though the answer is the same empty object. The event goes to this user's log alone, not to
  // the other side.
  if (!deleted.empty()) {
    out_.record(user_id, json{{"type", "delete"},
                              {"conversationType", static_cast<int>(type)},
                              {"targetId", target_id},
                              {"messageUIds", deleted}});
  }
  tx.commit();
  out_.flush();
  return json::object();
}

result<json> message_ops::history(const std::string& user_id, conversation_type type,
                                  const std::string& target_id, std::optional<std::int64_t> before,
                                  std::int64_t count) {
  if (auto allowed = check_target(db_, user_id, type, target_id); !allowed) {
    return std::unexpected(allowed.error());
  }
  auto key = conversation_key_of(type, user_id, target_id);
  // For a count of 20 this asks for 21 rows: if 21 come back, `has_more` is true and the extra one
  // is dropped. Without `before` the largest integer serves as the bound, so paging starts at the
  // newest end.
  auto page = db_.messages.page(
      type, key, user_id, before.value_or(std::numeric_limits<std::int64_t>::max()), count + 1);
  bool has_more = static_cast<std::int64_t>(page.size()) > count;
  if (has_more) page.pop_back();
  json messages = json::array();
  // Messages are returned in the opposite order to the store's page, unlike in `search`. The extra
  // row has to go before this, while it is still last.
  for (auto it = page.rbegin(); it != page.rend(); ++it) {
    messages.push_back(message_json(*it, user_id));
  }
  return json{{"messages", std::move(messages)}, {"hasMore", has_more}};
}

result<json> message_ops::search(
    const std::string& user_id, const std::string& keyword,
    const std::optional<std::pair<conversation_type, std::string>>& conversation,
    std::optional<std::int64_t> before, std::int64_t count) {
  // The scope starts out empty. Without a conversation it stays so and no target is checked;
  // `user_id` is then what ties the search to this user.
  search_query query{keyword, std::nullopt,
                     before.value_or(std::numeric_limits<std::int64_t>::max()), count + 1};
  if (conversation) {
    // Authorised like history: 4030 for a group the user is not in.
    auto [type, target_id] = *conversation;
    if (auto allowed = check_target(db_, user_id, type, target_id); !allowed) {
      return std::unexpected(allowed.error());
    }
    query.conversation = search_scope{type, conversation_key_of(type, user_id, target_id)};
  }
  auto found = db_.search.find(user_id, query);
  bool has_more = static_cast<std::int64_t>(found.size()) > count;
  if (has_more) found.pop_back();
  json messages = json::array();
  for (const auto& message : found) messages.push_back(message_json(message, user_id));
  return json{{"messages", std::move(messages)}, {"hasMore", has_more}};
}

}  // namespace velmora::devstack
