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
  // `event_text` is an object: put `seq` in front of its first member.
  constexpr std::string_view frame_head = "{\"event\":";
  constexpr std::string_view frame_tail = ",\"push\":\"event\"}";
  auto seq = db_.events.next_seq(user_id);
  // The stored body becomes the push frame in place: one allocation per member, not two.
  std::string body;
  body.reserve(frame_head.size() + 24 + event_text.size() + frame_tail.size());
  body.append("{\"seq\":").append(std::to_string(seq)).append(",").append(event_text.substr(1));
  db_.events.append(user_id, seq, body, now_ms());
  body.insert(0, frame_head).append(frame_tail);
  pending_.emplace_back(user_id, std::move(body));
}

void delivery::push_transient(const std::string& user_id, json event) {
  event["seq"] = 0;
  hub_.push(user_id, push_frame(event));
}

void delivery::flush() {
  for (const auto& [user_id, frame] : pending_) hub_.push(user_id, frame);
  pending_.clear();
}

}  // namespace velmora::devstack
