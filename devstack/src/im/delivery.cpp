/*
 * Each stored event is appended to the log first and counted second, and its frame then waits in
 * `pending_` until `flush` hands it to the hub. Callers must end every transaction with `flush`
 * after a commit or `discard` after a rollback, or old frames would go out with the next flush.
 * `push_transient` bypasses both log and queue.
 */
#include "im/delivery.hpp"

#include "common/clock.hpp"

namespace velmora::devstack {

std::string push_frame(const json& event) {
  json frame{{"push", "event"}, {"event", event}};
  return frame.dump(-1, ' ', false, json::error_handler_t::replace);
}

void delivery::record(const std::string& user_id, const json& event) {
  record_text(user_id, event.dump(-1, ' ', false, json::error_handler_t::replace));
}

void delivery::record_text(const std::string& user_id, std::string_view event_text) {
  db_.events.append_personal(user_id, event_text, now_ms());
  count_and_push(user_id, event_text);
}

void delivery::record_group(const std::string& group_id, const std::vector<std::string>& members,
                            const std::string& sender, std::string_view event_text,
                            std::string_view sender_text) {
  db_.events.append_group(group_id, sender, event_text, sender_text, now_ms());
  for (const auto& member : members) {
    count_and_push(member, member == sender ? sender_text : event_text);
  }
}

void delivery::count_and_push(const std::string& user_id, std::string_view event_text) {
  auto known = seqs_.find(user_id);
  if (known != seqs_.end()) {
    // One append adds one event, so a cached 7 becomes 8. An uncached user whose log now ends at 8
    // reads 8 below and must not be incremented again.
    ++known->second;
  } else if (hub_.session_count(user_id) > 0) {
    // Counted from the log, which holds this event already.
    known = seqs_.emplace(user_id, db_.events.current_seq(user_id)).first;
  } else {
    return;  // offline and not counted yet: sync counts when asked
  }
  if (hub_.session_count(user_id) == 0) return;
  // The frame is joined from text to spare parsing the event again. Its key order matches
  // `push_frame`, as nlohmann's default object sorts keys.
  constexpr std::string_view frame_head = "{\"event\":";
  constexpr std::string_view frame_tail = ",\"push\":\"event\"}";
  std::string frame(frame_head);
  frame.append(with_seq(known->second, event_text)).append(frame_tail);
  pending_.emplace_back(user_id, std::move(frame));
}

std::int64_t delivery::current_seq(const std::string& user_id) {
  auto known = seqs_.find(user_id);
  if (known == seqs_.end()) {
    known = seqs_.emplace(user_id, db_.events.current_seq(user_id)).first;
  }
  return known->second;
}

void delivery::push_transient(const std::string& user_id, json event) {
  // `event` is a copy, so the caller's object stays unchanged.
  event["seq"] = 0;
  hub_.push(user_id, push_frame(event));
}

void delivery::flush() {
  for (const auto& [user_id, frame] : pending_) hub_.push(user_id, frame);
  pending_.clear();
}

void delivery::discard() {
  pending_.clear();
  // Counts may include events that were rolled back: count again from the log when needed.
  seqs_.clear();
}

}  // namespace velmora::devstack
