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
  auto seq = db_.events.next_seq(user_id);
  std::string body = "{\"seq\":" + std::to_string(seq) + ",";
  body.append(event_text.substr(1));
  db_.events.append(user_id, seq, body, now_ms());
  pending_.emplace_back(user_id, "{\"event\":" + body + ",\"push\":\"event\"}");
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
