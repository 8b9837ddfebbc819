/*
 * Turns stored messages and conversations into the JSON one particular user sees, and answers who
 * may take part in a conversation. The same message can differ between viewers, so the viewer is
 * passed along everywhere: `conversation_json` looks up that user's state, latest message and
 * unread count, and embeds the message through `message_json`, which uses `target_for`. Access is
 * not checked while building records; callers that need it run `check_target` first.
 */
#include "im/conversation_view.hpp"

#include "common/clock.hpp"
#include "im/im_errors.hpp"

namespace velmora::devstack {

// In a private chat the target is the other person: when ann writes to ben, ann sees target ben
// and ben sees target ann. Group messages keep the group as target for everyone.
std::string target_for(const message_record& message, const std::string& viewer) {
  if (message.type != conversation_type::private_chat) return message.target_id;
  return message.sender_id == viewer ? message.target_id : message.sender_id;
}

json message_json(const message_record& message, const std::string& viewer, bool is_persisted) {
  // Parsing without exceptions lets a message with unreadable content still be shown, with an
  // empty object in its place.
  json content = json::parse(message.content, nullptr, false);
  if (content.is_discarded()) content = json::object();
  // `messageDirection` is 1 for the viewer's own messages and 2 for those of others.
  return json{
      {"messageUId", message.uid},
      {"messageId", message.id},
      {"clientId", message.client_id ? json(*message.client_id) : json(nullptr)},
      {"conversationType", static_cast<int>(message.type)},
      {"targetId", target_for(message, viewer)},
      {"senderUserId", message.sender_id},
      {"messageType", message.message_type},
      {"content", std::move(content)},
      {"sentTime", message.sent_time},
      {"messageDirection", message.sender_id == viewer ? 1 : 2},
      {"isPersisted", is_persisted},
      {"isCounted", message.is_counted},
      {"isRecalled", message.is_recalled},
      {"isSystemMessage", message.is_system},
  };
}

json conversation_json(stores& db, const std::string& viewer, conversation_type type,
                       const std::string& target_id) {
  auto key = conversation_key_of(type, viewer, target_id);
  auto state = db.conversations.find(viewer, type, target_id);
  auto latest = db.messages.latest(type, key, viewer);
  // Without a saved state the read mark is 0, as in a state newly made by
  // `conversation_ops::update`.
  auto unread = db.messages.unread(type, key, viewer, state ? state->read_message_id : 0);
  // Uses the latest message's time, then the state's creation time, so a conversation without
  // messages keeps a steady place in the list. The current time serves only when there is neither.
  std::int64_t operation_time = latest ? latest->sent_time : (state ? state->created_at : now_ms());
  return json{
      {"conversationType", static_cast<int>(type)},
      {"targetId", target_id},
      {"channelId", ""},
      {"latestMessage", latest ? message_json(*latest, viewer) : json(nullptr)},
      {"unreadMessageCount", unread.count},
      {"hasMentioned", unread.has_mentioned},
      {"isTop", state && state->is_top},
      {"isDoNotDisturb", state && state->is_do_not_disturb},
      {"operationTime", operation_time},
  };
}

// Existence is tested before permission, so an unknown user or group gives `not_found`, while
// talking to oneself or to a group one has not joined gives `not_allowed`.
result<void> check_target(stores& db, const std::string& viewer, conversation_type type,
                          const std::string& target_id) {
  if (type == conversation_type::private_chat) {
    if (!db.users.find(target_id)) return fail(im_error::not_found, "no such user");
    if (target_id == viewer) return fail(im_error::not_allowed, "cannot talk to oneself");
    return {};
  }
  if (!db.groups.find(target_id)) return fail(im_error::not_found, "no such group");
  if (!db.groups.role_of(target_id, viewer)) {
    return fail(im_error::not_allowed, "not a member of this group");
  }
  return {};
}

std::vector<std::string> conversation_members(stores& db, const std::string& viewer,
                                              conversation_type type,
                                              const std::string& target_id) {
  // For a private chat the ids are returned as given, without a lookup, so whether the target
  // exists has to be settled by `check_target`.
  if (type == conversation_type::private_chat) return {viewer, target_id};
  return db.groups.member_ids(target_id);
}

}  // namespace velmora::devstack
